#include "ValidationSplit.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <string>

#include "General.h"
#include "SplitMix64.h"

namespace tarnel {

TrainValidation splitValidation(int n, double share, std::uint64_t seed) {
  if (!(share > 0.0 && share < 1.0)) fatal("the validation share must lie strictly between 0 and 1\n");
  const long wanted = std::max(2L, std::lround(share * static_cast<double>(n)));
  // The trainer selects epochs on at least two validation molecules.
  if (wanted + 1 > n)
    fatal(std::to_string(n) + " molecules are too few: " + std::to_string(wanted) +
          " validate, and at least one must train\n");
  std::vector<int> order(static_cast<std::size_t>(n));
  std::iota(order.begin(), order.end(), 0);
  SplitMix64 generator(seed);
  shuffleInPlace(order, generator);
  TrainValidation split;
  split.validation.assign(order.begin(), order.begin() + wanted);
  split.train.assign(order.begin() + wanted, order.end());
  std::sort(split.validation.begin(), split.validation.end());
  std::sort(split.train.begin(), split.train.end());
  return split;
}

}  // namespace tarnel
