/*
 * Compares each test molecule's absolute error with the spread of its models' predictions. One
 * pass keeps the finite pairs, a second counts the errors within one and two spreads and sums for
 * the means, and a third builds the Pearson correlation from deviations about those means.
 */
#include "SpreadCalibration.h"

#include <cmath>
#include <limits>

#include "NumberText.h"

namespace tarnel {

SpreadCalibration spreadCalibration(const std::vector<PredictionRow>& rows, int models) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  SpreadCalibration c{0, nan, nan, nan};
  if (models < 2) return c;
  std::vector<double> errors, spreads;
  for (const PredictionRow& r : rows) {
    const double e = std::fabs(r.predicted - r.measured);
    // A pair is kept or dropped whole, so errors[i] and spreads[i] belong to the same molecule.
    if (!std::isfinite(e) || !std::isfinite(r.spread)) continue;
    errors.push_back(e);
    spreads.push_back(r.spread);
  }
  c.n = static_cast<int>(errors.size());
  if (c.n == 0) return c;
  int one = 0, two = 0;
  double me = 0, ms = 0;
  for (int i = 0; i < c.n; ++i) {
    // Errors 0.2 and 0.6 with spreads 0.3 and 0.4 give one = 1 and two = 2, so the shares are 0.5
    // and 1.
    one += errors[i] <= spreads[i] ? 1 : 0;
    two += errors[i] <= 2 * spreads[i] ? 1 : 0;
    me += errors[i];
    ms += spreads[i];
  }
  c.withinOne = static_cast<double>(one) / c.n;
  c.withinTwo = static_cast<double>(two) / c.n;
  me /= c.n;
  ms /= c.n;
  double see = 0, sss = 0, ses = 0;
  for (int i = 0; i < c.n; ++i) {
    see += (errors[i] - me) * (errors[i] - me);
    sss += (spreads[i] - ms) * (spreads[i] - ms);
    ses += (errors[i] - me) * (spreads[i] - ms);
  }
  // The 1/n factors of the covariance and the variances cancel, so plain sums do. A constant side
  // makes its sum 0 and the ratio undefined.
  c.correlation = see > 0 && sss > 0 ? ses / std::sqrt(see * sss) : nan;
  return c;
}

std::string spreadCalibrationText(const SpreadCalibration& c, int models) {
  if (models < 2) return "\nSpread calibration: not available (one model per fold has no spread).\n";
  std::string t = "\nSpread calibration (spread = sample sd of a fold's " + std::to_string(models) +
                  " model predictions), " + std::to_string(c.n) + " test molecules:\n";
  t += "  |error| within 1 spread: " + fixedText(c.withinOne, 3) + "   (0.683 if errors were normal with sd = spread)\n";
  t += "  |error| within 2 spreads: " + fixedText(c.withinTwo, 3) + "  (0.954 likewise)\n";
  t += "  correlation of |error| and spread: " + fixedText(c.correlation, 3) + "\n";
  return t;
}

}  // namespace tarnel
