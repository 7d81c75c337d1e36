/*
 * Checks the error statistics and the mean and spread against small tables worked by hand. Each
 * test loops over its table and hands the floating-point results to expectSame, with NaN in the
 * table marking a result that is undefined for that input.
 */
#include "Metrics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using namespace tarnel;

namespace {

const double kNaN = std::numeric_limits<double>::quiet_NaN();

// NaN compares unequal even to itself, so an expected NaN needs its own branch. The tolerance is
// absolute.
void expectSame(double expected, double actual, const char* what) {
  if (std::isnan(expected))
    EXPECT_TRUE(std::isnan(actual)) << what << " = " << actual;
  else
    EXPECT_NEAR(expected, actual, 1e-12) << what;
}

TEST(Metrics, ErrorStatsOfKnownCases) {
  struct Case {
    const char* name;
    std::vector<double> measured, predicted;
    int n;
    double rmse, aae, r2;
  };
  const Case cases[] = {
      {"perfect", {1, 2, 3}, {1, 2, 3}, 3, 0, 0, 1},
      // A constant offset is an error but no loss of correlation.
      {"offset", {1, 2, 3}, {2, 3, 4}, 3, 1, 1, 1},
      // d = 1, 0, -1, 2; r2 = 6^2 / (5 * 12).
      {"worked", {1, 2, 3, 4}, {2, 2, 2, 6}, 4, std::sqrt(1.5), 1, 0.6},
      // Values far from zero: uncentred sums would lose r2 to cancellation.
      {"far from zero", {1e9 + 1, 1e9 + 2, 1e9 + 3}, {1e9 + 1, 1e9 + 3, 1e9 + 2}, 3, std::sqrt(2.0 / 3), 2.0 / 3, 0.25},
      {"constant prediction", {1, 2, 3}, {2, 2, 2}, 3, std::sqrt(2.0 / 3), 2.0 / 3, kNaN},
      {"one value", {5}, {4}, 1, 1, 1, kNaN},
      {"none", {}, {}, 0, kNaN, kNaN, kNaN},
      {"sizes differ", {1, 2}, {1}, 2, kNaN, kNaN, kNaN},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ErrorStats s = errorStats(c.measured, c.predicted);
    // The count follows the measured values even when the sizes differ: 2 in the last case, with
    // the other results NaN.
    EXPECT_EQ(c.n, s.n);
    // In the worked case the squares sum to 1 + 0 + 1 + 4 = 6, and 6 / 4 = 1.5 goes under the
    // root.
    expectSame(c.rmse, s.rmse, "rmse");
    expectSame(c.aae, s.aae, "aae");
    expectSame(c.r2, s.r2, "r2");
  }
}

TEST(Metrics, MeanAndSampleSpread) {
  struct Case {
    std::vector<double> values;
    double mean, sd;
  };
  const Case cases[] = {
      {{}, kNaN, kNaN},
      {{3}, 3, 0},
      {{1, 2, 3, 4}, 2.5, std::sqrt(5.0 / 3)},  // n - 1 in the denominator
  };
  for (const Case& c : cases) {
    // Starting at 0 makes the empty case fail if the outputs are left untouched.
    double mean = 0, sd = 0;
    meanAndSpread(c.values, mean, sd);
    expectSame(c.mean, mean, "mean");
    expectSame(c.sd, sd, "sd");
  }
}

}  // namespace
