/*
 * Computes error measures in two passes: the first sums the errors and the values, the second sums
 * deviations from the means found by the first.
 */
#include "Metrics.h"

#include <cmath>
#include <limits>

namespace tarnel {

ErrorStats errorStats(const std::vector<double>& measured, const std::vector<double>& predicted) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  ErrorStats s;
  s.n = static_cast<int>(measured.size());
  // Lists of unequal length cannot be paired, so they give NaN as well, while n keeps the measured
  // count.
  if (s.n == 0 || measured.size() != predicted.size()) {
    s.rmse = s.aae = s.r2 = nan;
    return s;
  }
  double squares = 0, absolutes = 0, sumM = 0, sumP = 0;
  for (std::size_t i = 0; i < measured.size(); ++i) {
    const double d = predicted[i] - measured[i];
    squares += d * d;
    absolutes += std::fabs(d);
    sumM += measured[i];
    sumP += predicted[i];
  }
  const double n = static_cast<double>(s.n);
  s.rmse = std::sqrt(squares / n);
  s.aae = absolutes / n;
  // Centred sums keep r2 accurate when the values sit far from zero.
  const double meanM = sumM / n, meanP = sumP / n;
  double smm = 0, spp = 0, smp = 0;
  for (std::size_t i = 0; i < measured.size(); ++i) {
    const double a = measured[i] - meanM, b = predicted[i] - meanP;
    smm += a * a;
    spp += b * b;
    smp += a * b;
  }
  // Measured 1, 2, 3 against predicted 2, 4, 6 gives 4 * 4 / (2 * 8) = 1 although aae is 2: r2
  // sees correlation, not offset or scale.
  s.r2 = (s.n < 2 || smm == 0 || spp == 0) ? nan : (smp * smp) / (smm * spp);
  return s;
}

void meanAndSpread(const std::vector<double>& values, double& mean, double& sd) {
  if (values.empty()) {
    mean = sd = std::numeric_limits<double>::quiet_NaN();
    return;
  }
  double sum = 0;
  for (const double v : values) sum += v;
  mean = sum / static_cast<double>(values.size());
  double squares = 0;
  for (const double v : values) squares += (v - mean) * (v - mean);
  // Values 2 and 4 give squares of 2 over 1, so about 1.414. A single value would divide by zero.
  sd = values.size() < 2 ? 0.0 : std::sqrt(squares / static_cast<double>(values.size() - 1));
}

}  // namespace tarnel
