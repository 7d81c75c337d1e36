#pragma once
// Folds that keep groups together (a scaffold split: every molecule of one
// Bemis-Murcko scaffold in the same test fold). Groups are placed largest
// first, each into the fold that holds the fewest molecules so far; equal
// sizes go by first appearance, equal folds by the lower index, so the same
// keys always give the same folds.

#include <string>
#include <vector>

namespace tarnel {

// fold[i] in 0..k-1 for each molecule i. k must be at least 1.
std::vector<int> groupFolds(const std::vector<std::string>& groupKey, int k);

}  // namespace tarnel
