#include "IntervalCalibration.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "General.h"

using namespace tarnel;

namespace {

std::string fatalMessage(const std::string& text) {
  try {
    parseIntervals(text, "m/intervals");
  } catch (const Fatal& e) {
    return e.message();
  }
  return "";
}

}  // namespace

TEST(IntervalCalibration, TextReadsBackBitForBitAndGivesTheSameIntervals) {
  std::vector<double> measured, predicted, spread;
  for (int i = 0; i < 40; ++i) {
    measured.push_back(std::sin(i * 1.7) * 3.1);
    predicted.push_back(std::cos(i * 0.3) / 7.0);
    spread.push_back(0.01 + (i % 7) / 9.0);
  }
  const IntervalCalibration c = calibrateIntervals(measured, predicted, spread);
  const IntervalCalibration back = parseIntervals(intervalsText(c), "m/intervals");
  EXPECT_EQ(back.normalised.scores(), c.normalised.scores());
  EXPECT_EQ(back.normalised.floor(), c.normalised.floor());
  EXPECT_EQ(back.constant.scores(), c.constant.scores());
  EXPECT_EQ(intervalsText(back), intervalsText(c));
  const Interval a = predictionInterval(c, 1.25, 0.4, 0.8), b = predictionInterval(back, 1.25, 0.4, 0.8);
  EXPECT_EQ(a.lower, b.lower);
  EXPECT_EQ(a.upper, b.upper);
}

TEST(IntervalCalibration, WidthFollowsTheSpreadOnlyWhenNormalised) {
  // Errors proportional to the spread: the normalised interval scales with it,
  // the constant one does not.
  std::vector<double> measured, predicted, spread;
  for (int i = 1; i <= 99; ++i) {
    spread.push_back(i % 2 ? 0.1 : 1.0);
    predicted.push_back(0);
    measured.push_back((i % 2 ? 0.1 : 1.0) * (i % 10) / 10.0);
  }
  const IntervalCalibration c = calibrateIntervals(measured, predicted, spread);
  const Interval narrow = predictionInterval(c, 2, 0.1, 0.9), wide = predictionInterval(c, 2, 1.0, 0.9);
  EXPECT_NEAR(narrow.lower + narrow.upper, 4, 1e-12);  // centred on the prediction
  EXPECT_GT(wide.upper - wide.lower, 3 * (narrow.upper - narrow.lower));
  const Interval flat1 = constantInterval(c, 2, 0.9), flat2 = constantInterval(c, -5, 0.9);
  EXPECT_DOUBLE_EQ(flat1.upper - flat1.lower, flat2.upper - flat2.lower);
  // Each holds at least 90 % of its own calibration molecules.
  int inside = 0, constantInside = 0;
  for (std::size_t i = 0; i < measured.size(); ++i) {
    const Interval r = predictionInterval(c, predicted[i], spread[i], 0.9);
    const Interval k = constantInterval(c, predicted[i], 0.9);
    inside += r.lower <= measured[i] && measured[i] <= r.upper;
    constantInside += k.lower <= measured[i] && measured[i] <= k.upper;
  }
  EXPECT_GE(inside, 90);
  EXPECT_GE(constantInside, 90);
}

TEST(IntervalCalibration, OneSeedModelAndTooFewMoleculesStayHonest) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // One seed model has no spread: the interval is of constant width.
  const IntervalCalibration single = calibrateIntervals({1, 2, 3, 4}, {1.5, 2, 2, 4.5}, {nan, nan, nan, nan});
  const Interval a = predictionInterval(single, 0, nan, 0.5), b = predictionInterval(single, 0, nan, 0.5);
  EXPECT_TRUE(std::isfinite(a.upper));
  EXPECT_EQ(a.upper, b.upper);
  EXPECT_EQ(a.upper, constantInterval(single, 0, 0.5).upper);
  // Four molecules cannot promise 90 %: no interval, and a sentence that says what would give one.
  for (const Interval none : {predictionInterval(single, 0, nan, 0.9), constantInterval(single, 0, 0.9)})
    EXPECT_TRUE(std::isnan(none.lower) && std::isnan(none.upper));
  EXPECT_FALSE(calibrationCovers(single, 0.9));
  EXPECT_EQ(tooFewForCoverage(single, 0.9, "logS"),
            "the prediction intervals of logS are calibrated on 4 validation molecules, too few for a coverage of 0.9 "
            "(9 needed; --coverage 0.8 at most)");
  EXPECT_TRUE(std::isfinite(predictionInterval(single, 0, nan, 0.8).upper));
  EXPECT_EQ(tooFewForCoverage(single, 0.8, ""), "");
  EXPECT_THROW(checkCoverage(1.0, "coverage"), Fatal);
  EXPECT_THROW(checkCoverage(nan, "coverage"), Fatal);
  EXPECT_NO_THROW(checkCoverage(0.95, "coverage"));
}

TEST(IntervalCalibration, MalformedFilesAreRefusedWithTheirLine) {
  const struct {
    const char* text;
    const char* words;
  } cases[] = {
      {"", "expected \"conformal 1\""},
      {"conformal 2\n", "expected \"conformal 1\""},
      {"conformal 1\n", "no line \"normalised\""},
      {"conformal 1\nnormalised 0.5 2 0.1\nconstant 1 1 0.2\n", "the count must be"},
      {"conformal 1\nnormalised 0 1 0.1\nconstant 1 1 0.2\n", "the floor must be a positive number"},
      {"conformal 1\nnormalised 0.5 2 0.3 0.1\nconstant 1 2 0.2 0.3\n", "ascending"},
      {"conformal 1\nnormalised 0.5 1 nan\nconstant 1 1 0.2\n", "score 0 is not a finite number"},
      {"conformal 1\nnormalised 0.5 1 -1\nconstant 1 1 0.2\n", "score 0 is not a finite number"},
      {"conformal 1\nnormalised 0.5 1 0.1\nconstant 1 2 0.2 0.3\n", "different numbers of molecules"},
      {"conformal 1\nnormalised 0.5 1 0.1\n", "no line \"constant\""},
  };
  for (const auto& c : cases) {
    const std::string message = fatalMessage(c.text);
    EXPECT_NE(message.find("m/intervals"), std::string::npos) << c.text;
    EXPECT_NE(message.find(c.words), std::string::npos) << c.text << " -> " << message;
  }
}
