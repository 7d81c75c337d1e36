#include "ConformalInterval.h"
#include "GroupFolds.h"
#include "ProbabilityCalibration.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>

using namespace tarnel;

namespace {

// Normal errors whose size grows with a known difficulty.
struct Sample {
  std::vector<double> measured, predicted, difficulty;
};
// Predictions are all 0, so each measured value is itself the error, with standard deviation d.
Sample heteroscedastic(int n, std::uint32_t seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> level(0.1, 2.0);
  std::normal_distribution<double> noise(0.0, 1.0);
  Sample s;
  for (int i = 0; i < n; ++i) {
    const double d = level(rng);
    s.difficulty.push_back(d);
    s.predicted.push_back(0.0);
    s.measured.push_back(d * noise(rng));
  }
  return s;
}

// Returns the share of values inside their own interval and stores the mean full width, twice the
// half-width, in width.
double coverage(const ConformalInterval& ci, const Sample& s, double c, double* width) {
  int inside = 0;
  *width = 0;
  for (std::size_t i = 0; i < s.measured.size(); ++i) {
    const double h = ci.halfWidth(c, s.difficulty[i]);
    inside += std::fabs(s.measured[i] - s.predicted[i]) <= h ? 1 : 0;
    *width += 2 * h;
  }
  *width /= static_cast<double>(s.measured.size());
  return inside / static_cast<double>(s.measured.size());
}

}  // namespace

TEST(ConformalInterval, CoversNewMoleculesAndNormalisationNarrowsTheIntervals) {
  // Separate seeds keep the test values independent of the calibration scores.
  const Sample calibration = heteroscedastic(2000, 1), test = heteroscedastic(20000, 2);
  const ConformalInterval normalised =
      ConformalInterval::fit(calibration.measured, calibration.predicted, calibration.difficulty);
  // Zero difficulties set the floor to 1, so these scores are the plain absolute errors.
  const ConformalInterval constant = ConformalInterval::fit(
      calibration.measured, calibration.predicted, std::vector<double>(2000, 0.0));
  for (const double c : {0.8, 0.9, 0.95}) {
    SCOPED_TRACE(c);
    double wn = 0, wc = 0;
    // The constant interval was fitted at difficulty 0 and must be queried there too; the real
    // difficulties would widen it.
    Sample flat = test;
    flat.difficulty.assign(flat.difficulty.size(), 0.0);
    // The tolerance mainly covers the limited calibration set: at 0.8, 2000 scores alone give a
    // standard error of sqrt(0.8 * 0.2 / 2000), about 0.009.
    EXPECT_NEAR(coverage(normalised, test, c, &wn), c, 0.015);
    EXPECT_NEAR(coverage(constant, flat, c, &wc), c, 0.015);
    EXPECT_LT(wn, wc);  // the same coverage for less width, when difficulty tells
  }
}

TEST(ConformalInterval, QuantileRanksAndSmallSets) {
  const ConformalInterval ci({0.1, 0.2, 0.3, 0.4}, 1.0);
  EXPECT_DOUBLE_EQ(ci.quantile(0.5), 0.3);  // ceil(5 * 0.5) = 3rd smallest
  EXPECT_DOUBLE_EQ(ci.quantile(0.2), 0.1);
  EXPECT_TRUE(std::isinf(ci.quantile(0.9)));  // 4 scores cannot promise 90 %
  EXPECT_TRUE(std::isinf(ci.quantile(1.0)));
  // Without scores the rank is ceil(1 * 0.5) = 1, which exceeds 0, so the empty list is not
  // indexed.
  EXPECT_TRUE(std::isinf(ConformalInterval().quantile(0.5)));
}

TEST(ConformalInterval, ScoresNeededIsWhereTheQuantileTurnsFinite) {
  for (const double c : {0.05, 0.5, 0.8, 0.9, 0.95, 0.975, 0.99, 1.0 / 3, 2.0 / 3}) {
    const int needed = ConformalInterval::scoresNeeded(c);
    for (int n = 0; n <= 120; ++n) {
      const ConformalInterval ci(std::vector<double>(static_cast<std::size_t>(n), 0.5), 1.0);
      EXPECT_EQ(std::isfinite(ci.quantile(c)), n >= needed) << "coverage " << c << ", " << n << " scores";
      EXPECT_EQ(ci.covers(c), n >= needed);
    }
  }
  EXPECT_EQ(ConformalInterval::scoresNeeded(0.9), 9);
  EXPECT_EQ(ConformalInterval::scoresNeeded(0.5), 1);
  EXPECT_EQ(ConformalInterval::scoresNeeded(1.0 - 1e-12), 2147483647);
  EXPECT_FALSE(ConformalInterval({0.1, 0.2}, 1.0).covers(1.0));
}

TEST(PlattScaling, MendsOverconfidentProbabilitiesAndKeepsTheirOrder) {
  // Labels drawn with probability 0.5 + (p - 0.5) / 3: p is overconfident.
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> u(0.0, 1.0);
  std::vector<double> labels, p;
  for (int i = 0; i < 5000; ++i) {
    const double q = u(rng);
    p.push_back(q);
    // A stated 0.9 comes true with probability 0.633, a stated 0.1 with 0.367.
    labels.push_back(u(rng) < 0.5 + (q - 0.5) / 3 ? 1.0 : 0.0);
  }
  const PlattScaling platt = PlattScaling::fit(labels, p);
  std::vector<double> calibrated;
  for (const double q : p) calibrated.push_back(platt.apply(q));
  EXPECT_LT(expectedCalibrationError(labels, calibrated), 0.03);
  // The true gap is 2/3 of |q - 0.5|, which averages 0.167 over uniform q.
  EXPECT_GT(expectedCalibrationError(labels, p), 0.1);
  EXPECT_LT(platt.apply(0.3), platt.apply(0.7));
  // One class only: nothing to calibrate against, the identity.
  const PlattScaling same = PlattScaling::fit({1, 1}, {0.2, 0.6});
  EXPECT_DOUBLE_EQ(same.apply(0.2), 0.2);
}

TEST(ReliabilityBins, BinEdgesAndMissingLabels) {
  // The two bins meet at 0.5, so the entry with the NaN label would raise the second bin's count
  // to 3 if it were not skipped.
  const auto bins = reliabilityBins({0, 1, 1, std::nan("")}, {0.0, 0.55, 1.0, 0.5}, 2);
  ASSERT_EQ(bins.size(), 2u);
  EXPECT_EQ(bins[0].n, 1);
  EXPECT_EQ(bins[1].n, 2);  // 1.0 falls into the last bin
  EXPECT_DOUBLE_EQ(bins[1].observedRate, 1.0);
  EXPECT_NEAR(bins[1].meanProbability, 0.775, 1e-15);
}

TEST(GroupFolds, LargestGroupsFirstIntoTheEmptiestFold) {
  // Groups: a x4, b x3, c x2, d x1, e x1 over 3 folds.
  const std::vector<std::string> keys = {"c", "a", "b", "a", "d", "b", "a", "c", "b", "a", "e"};
  // Groups a, b and c take folds 0, 1 and 2, for loads of 4, 3 and 2. Then d goes to fold 2, and e
  // meets a tie of 3 and 3 that falls to fold 1.
  const std::vector<int> fold = groupFolds(keys, 3);
  const std::vector<int> expected = {2, 0, 1, 0, 2, 1, 0, 2, 1, 0, 1};
  EXPECT_EQ(fold, expected);
  // A group never spans two folds, and k larger than the groups leaves folds empty.
  const std::vector<int> wide = groupFolds({"x", "y", "x"}, 5);
  EXPECT_EQ(wide, (std::vector<int>{0, 1, 0}));
}
