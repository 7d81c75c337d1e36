#pragma once
// Error measures of predictions against measured values.

#include <vector>

namespace tarnel {

struct ErrorStats {
  int n = 0;
  double rmse = 0, aae = 0, r2 = 0;  // r2: squared Pearson correlation, as the trainer reports it
};

// NaN where undefined (no values; r2 with fewer than two or constant values).
ErrorStats errorStats(const std::vector<double>& measured, const std::vector<double>& predicted);

// Mean and sample standard deviation (0 for a single value, NaN for none).
void meanAndSpread(const std::vector<double>& values, double& mean, double& sd);

}  // namespace tarnel
