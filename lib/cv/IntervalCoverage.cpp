#include "IntervalCoverage.h"

#include <cmath>

#include "NumberText.h"

namespace tarnel {

IntervalCoverage intervalCoverage(const std::vector<PredictionRow>& rows) {
  IntervalCoverage c;
  double inside = 0, width = 0, constantInside = 0, constantWidth = 0;
  for (const PredictionRow& r : rows) {
    if (std::isnan(r.lower) || std::isnan(r.upper) || std::isnan(r.measured)) continue;
    ++c.n;
    inside += r.lower <= r.measured && r.measured <= r.upper ? 1 : 0;
    width += r.upper - r.lower;
    constantInside += r.constantLower <= r.measured && r.measured <= r.constantUpper ? 1 : 0;
    constantWidth += r.constantUpper - r.constantLower;
  }
  if (c.n == 0) return c;
  const double n = c.n;
  c.coverage = inside / n;
  c.meanWidth = width / n;
  c.constantCoverage = constantInside / n;
  c.constantMeanWidth = constantWidth / n;
  return c;
}

std::string intervalCoverageText(const IntervalCoverage& c, double nominal) {
  if (c.n == 0) return "";
  std::string t = "\nPrediction intervals (" + fixedText(nominal, 3) +
                  " nominal coverage, conformal, calibrated on each fold's validation molecules), " +
                  std::to_string(c.n) + " test molecules:\n";
  t += "  normalised by the spread: coverage " + fixedText(c.coverage, 3) + ", mean width " +
       fixedText(c.meanWidth, 3) + "\n";
  t += "  constant width:           coverage " + fixedText(c.constantCoverage, 3) + ", mean width " +
       fixedText(c.constantMeanWidth, 3) + "\n";
  return t;
}

}  // namespace tarnel
