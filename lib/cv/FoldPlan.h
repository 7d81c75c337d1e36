#pragma once
// The k-fold partition of a data set: for each fold its test, validation and
// training molecules (0-based positions in the data set file, ascending).

#include <cstdint>
#include <vector>

namespace tarnel {

struct FoldLists {
  std::vector<int> train, validation, test;
};

// Fold f tests chunk f of one seeded permutation of 0..n-1 (chunks differ in
// size by at most one); a seeded share of the remaining molecules, at least 2
// (the trainer saves no weights with fewer), validates; the rest trains.
// Throws tarnel::Error when n, k or the share leave a fold fewer than 2 training
// molecules.
std::vector<FoldLists> planFolds(int n, int k, double validationShare, std::uint64_t seed);

}  // namespace tarnel
