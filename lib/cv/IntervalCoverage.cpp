/*
 * Makes one pass over the prediction rows to sum hits and widths for both kinds of interval, then
 * ranks the rows that have a spread and counts hits again in each third. The sums become shares
 * and means only at the end, and intervalCoverageText turns the result into report lines. An n of
 * 0 marks the absence of intervals and yields an empty text.
 */
#include "IntervalCoverage.h"

#include <algorithm>
#include <cmath>

#include "NumberText.h"

namespace tarnel {

namespace {

// Both bounds count as inside. The result is a number, so that hits can be summed directly.
double holds(double lower, double upper, double value) { return lower <= value && value <= upper ? 1 : 0; }

std::string thirds(const std::vector<double>& shares) {
  std::string t;
  for (double s : shares) t += " " + fixedText(s, 3);
  return t;
}

}  // namespace

IntervalCoverage intervalCoverage(const std::vector<PredictionRow>& rows) {
  IntervalCoverage c;
  double inside = 0, width = 0, constantInside = 0, constantWidth = 0;
  std::vector<const PredictionRow*> used;
  for (const PredictionRow& r : rows) {
    // A row without an interval or a measured value counts in neither the hits nor n, so it does
    // not lower the coverage.
    if (std::isnan(r.lower) || std::isnan(r.upper) || std::isnan(r.measured)) continue;
    ++c.n;
    inside += holds(r.lower, r.upper, r.measured);
    width += r.upper - r.lower;
    constantInside += holds(r.constantLower, r.constantUpper, r.measured);
    constantWidth += r.constantUpper - r.constantLower;
    // A row without a spread still counts in the overall figures, but cannot be ranked. Leaving
    // NaN out also keeps the sort's comparison a valid ordering.
    if (!std::isnan(r.spread)) used.push_back(&r);
  }
  if (used.size() >= 3) {
    // Ties by index, so that the thirds do not depend on the rows' order.
    std::sort(used.begin(), used.end(), [](const PredictionRow* a, const PredictionRow* b) {
      return a->spread != b->spread ? a->spread < b->spread : a->index < b->index;
    });
    for (std::size_t t = 0; t < 3; ++t) {
      // 7 rows split into [0,2), [2,4) and [4,7). With at least 3 rows no third is empty, so the
      // divisions below are never by zero.
      const std::size_t begin = used.size() * t / 3, end = used.size() * (t + 1) / 3;
      double in = 0, constantIn = 0;
      for (std::size_t i = begin; i < end; ++i) {
        in += holds(used[i]->lower, used[i]->upper, used[i]->measured);
        constantIn += holds(used[i]->constantLower, used[i]->constantUpper, used[i]->measured);
      }
      c.byThird.push_back(in / static_cast<double>(end - begin));
      c.constantByThird.push_back(constantIn / static_cast<double>(end - begin));
    }
  }
  // Leaves the shares at 0 rather than dividing by zero.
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
  if (!c.byThird.empty())
    t += "  coverage by spread (lowest, middle, highest third): normalised" + thirds(c.byThird) + "; constant" +
         thirds(c.constantByThird) + "\n";
  return t;
}

}  // namespace tarnel
