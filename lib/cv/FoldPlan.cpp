/*
 * Shuffles the positions 0..n-1 once and cuts the result into k consecutive chunks, each the test
 * set of one fold. What lies outside a chunk is shuffled again by a generator of that fold's own;
 * its head becomes the validation list and its tail the training list. Both shuffles derive from
 * the one seed, so the same arguments give the same folds.
 */
#include "FoldPlan.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <string>

#include "Error.h"
#include "SplitMix64.h"

namespace tarnel {

namespace {

// Each fold's validation draw has its own stream, so it does not depend on the
// order in which folds are made.
std::uint64_t foldSeed(std::uint64_t seed, int fold) {
  // The + 1 gives fold 0 a nonzero value to mix in as well, instead of the bare seed that drives
  // the permutation.
  SplitMix64 mix(seed ^ (0xd1b54a32d192ed03ULL * static_cast<std::uint64_t>(fold + 1)));
  return mix.next();
}

}  // namespace

std::vector<FoldLists> planFolds(int n, int k, double validationShare, std::uint64_t seed) {
  if (k < 2) throw tarnel::Error("the number of folds must be at least 2 (got " + std::to_string(k) + ")");
  if (n < k)
    throw tarnel::Error("the data set has " + std::to_string(n) + " molecules, fewer than the " +
                  std::to_string(k) + " folds");
  // Written as a negation so that a NaN share is refused too.
  if (!(validationShare > 0.0 && validationShare < 1.0))
    throw tarnel::Error("the validation share must lie strictly between 0 and 1");

  std::vector<int> perm(static_cast<std::size_t>(n));
  std::iota(perm.begin(), perm.end(), 0);
  SplitMix64 gen(seed);
  shuffleInPlace(perm, gen);

  std::vector<FoldLists> folds(static_cast<std::size_t>(k));
  for (int f = 0; f < k; ++f) {
    // Each chunk ends where the next begins: n = 10, k = 3 gives [0,3), [3,6), [6,10). Since n >=
    // k, no chunk is empty.
    const long begin = static_cast<long>(f) * n / k;
    const long end = static_cast<long>(f + 1) * n / k;
    FoldLists& lists = folds[static_cast<std::size_t>(f)];
    std::vector<int> rest;
    rest.reserve(static_cast<std::size_t>(n - (end - begin)));
    for (long p = 0; p < n; ++p) {
      const int molecule = perm[static_cast<std::size_t>(p)];
      if (p >= begin && p < end)
        lists.test.push_back(molecule);
      else
        rest.push_back(molecule);
    }
    SplitMix64 foldGen(foldSeed(seed, f));
    shuffleInPlace(rest, foldGen);
    // With 7 molecules left and a share of 0.1, lround(0.7) is 1, which is raised to 2 and leaves
    // 5 for training.
    const long wanted = std::lround(validationShare * static_cast<double>(rest.size()));
    const std::size_t nValidation = static_cast<std::size_t>(std::max(2L, wanted));
    // The trainer needs two training molecules as well (it refuses a training
    // set whose targets are all equal, which one molecule always is).
    if (nValidation + 2 > rest.size())
      throw tarnel::Error("fold " + std::to_string(f) + " has " + std::to_string(rest.size()) + " molecules outside its test set, " +
                    std::to_string(nValidation) + " of them for validation: fewer than 2 are left for training");
    lists.validation.assign(rest.begin(), rest.begin() + static_cast<long>(nValidation));
    lists.train.assign(rest.begin() + static_cast<long>(nValidation), rest.end());
    // Sorted only after the cut, because the shuffled order is what picks the validation
    // molecules.
    std::sort(lists.test.begin(), lists.test.end());
    std::sort(lists.validation.begin(), lists.validation.end());
    std::sort(lists.train.begin(), lists.train.end());
  }
  return folds;
}

}  // namespace tarnel
