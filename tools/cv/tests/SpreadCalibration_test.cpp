#include "SpreadCalibration.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

using namespace tarnel;

namespace {

const double kNaN = std::numeric_limits<double>::quiet_NaN();

// A row with measured 0, so |error| is the prediction's size.
PredictionRow row(double error, double spread) { return PredictionRow{0, 0, 0.0, error, spread, "", ""}; }

TEST(SpreadCalibration, SharesWithinOneAndTwoSpreadsAndTheirCorrelation) {
  struct Case {
    const char* name;
    std::vector<PredictionRow> rows;
    int models;
    int n;
    double withinOne, withinTwo, correlation;
  };
  const Case cases[] = {
      // |error| 0.5, 1.5, 3 against spread 1: within one 1/3, within two 2/3;
      // constant spread has no correlation.
      {"constant spread", {row(0.5, 1), row(-1.5, 1), row(3, 1)}, 5, 3, 1.0 / 3, 2.0 / 3, kNaN},
      // A bound is inclusive: |error| equal to the spread counts as within.
      {"on the bound", {row(1, 1), row(4, 2)}, 2, 2, 0.5, 1, 1},
      // |error| grows with the spread: correlation 1; it falls: -1.
      {"errors follow spreads", {row(1, 1), row(2, 2), row(3, 3)}, 3, 3, 1, 1, 1},
      {"errors against spreads", {row(3, 1), row(2, 2), row(1, 3)}, 3, 3, 2.0 / 3, 2.0 / 3, -1},
      // Rows without a finite error or spread are left out.
      {"non-finite rows", {row(1, 2), row(kNaN, 1), row(1, kNaN), row(5, 1)}, 3, 2, 0.5, 0.5, -1},
      {"one model per fold", {row(1, 1), row(2, 2)}, 1, 0, kNaN, kNaN, kNaN},
      {"no rows", {}, 4, 0, kNaN, kNaN, kNaN},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const SpreadCalibration s = spreadCalibration(c.rows, c.models);
    EXPECT_EQ(c.n, s.n);
    for (const auto& [expected, actual] : {std::pair{c.withinOne, s.withinOne}, std::pair{c.withinTwo, s.withinTwo},
                                           std::pair{c.correlation, s.correlation}}) {
      if (std::isnan(expected))
        EXPECT_TRUE(std::isnan(actual)) << actual;
      else
        EXPECT_NEAR(expected, actual, 1e-12);
    }
  }
}

TEST(SpreadCalibration, TextSaysWhenThereIsNoSpread) {
  EXPECT_NE(spreadCalibrationText(spreadCalibration({row(1, 1)}, 1), 1).find("not available"), std::string::npos);
  const std::string text = spreadCalibrationText(spreadCalibration({row(0.5, 1), row(3, 1)}, 2), 2);
  EXPECT_NE(text.find("2 test molecules"), std::string::npos) << text;
  EXPECT_NE(text.find("within 1 spread: 0.500"), std::string::npos) << text;
  EXPECT_NE(text.find("within 2 spreads: 0.500"), std::string::npos) << text;
  EXPECT_NE(text.find("spread: nan"), std::string::npos) << text;
}

}  // namespace
