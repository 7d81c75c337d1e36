#include "BoostedTrees.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

using namespace tarnel;

namespace {

// y = 2 x0 - x1 + x0 x2 + noise; a column of NaN and a useless column.
FeatureTable sample(int rows, std::uint32_t seed, bool classes) {
  std::mt19937 rng(seed);
  std::normal_distribution<float> x(0, 1), noise(0, 0.1f);
  FeatureTable t;
  t.rows = rows;
  t.cols = 5;
  for (int r = 0; r < rows; ++r) {
    float v[5] = {x(rng), x(rng), x(rng), std::nanf(""), x(rng)};
    // Rows 0, 7, 14 and so on lose x1, and the label below then counts it as 0, so the gap itself
    // carries something to learn.
    if (r % 7 == 0) v[1] = std::nanf("");  // missing values go down a learned branch
    t.values.insert(t.values.end(), v, v + 5);
    const float y = 2 * v[0] - (std::isnan(v[1]) ? 0 : v[1]) + v[0] * v[2] + noise(rng);
    t.labels.push_back(classes ? (y > 0 ? 1.0f : 0.0f) : y);
  }
  return t;
}

// Needs at least one row and a label in each, since a NaN label would make the whole sum NaN.
double rmse(const std::vector<double>& p, const FeatureTable& t) {
  double s = 0;
  for (int r = 0; r < t.rows; ++r) s += (p[r] - t.labels[r]) * (p[r] - t.labels[r]);
  return std::sqrt(s / t.rows);
}

}  // namespace

TEST(BoostedTrees, LearnsStopsEarlyAndIsTheSameEachTime) {
  const FeatureTable train = sample(800, 1, false), val = sample(200, 2, false), test = sample(500, 3, false);
  TreeSettings s;
  s.maxRounds = 3000;
  s.earlyStopping = 30;
  const BoostedTrees a = BoostedTrees::train(train, val, s), b = BoostedTrees::train(train, val, s);
  const auto pa = a.predict(test.values.data(), test.rows, test.cols);
  EXPECT_LT(rmse(pa, test), 0.8);  // the labels spread by about 2.5: a mean would score that
  EXPECT_LT(a.rounds(), s.maxRounds);
  // Equal JSON text is a stricter test than equal predictions: every tree and setting written must
  // match.
  EXPECT_EQ(a.save(), b.save());
  // A saved model predicts the same numbers after loading.
  const BoostedTrees c = BoostedTrees::load(a.save());
  EXPECT_EQ(c.predict(test.values.data(), test.rows, test.cols), pa);
  EXPECT_EQ(c.rounds(), a.rounds());
}

TEST(BoostedTrees, RefitLearnsFromEveryLabelledRowForTheRoundsTheValidationChose) {
  FeatureTable train = sample(800, 1, false), val = sample(200, 2, false);
  val.labels[3] = std::nanf("");  // an unlabelled validation row stays out of the refit too
  const FeatureTable test = sample(300, 3, false);
  TreeSettings s;
  s.earlyStopping = 30;
  const BoostedTrees stopped = BoostedTrees::train(train, val, s);
  s.refit = true;
  const BoostedTrees refit = BoostedTrees::train(train, val, s);
  // The same as trees trained on both tables, without validation, for as many rounds.
  FeatureTable both = train;
  both.values.insert(both.values.end(), val.values.begin(), val.values.end());
  both.labels.insert(both.labels.end(), val.labels.begin(), val.labels.end());
  both.rows += val.rows;
  TreeSettings plain;
  plain.maxRounds = stopped.rounds();
  const BoostedTrees expected = BoostedTrees::train(both, FeatureTable{0, both.cols, {}, {}}, plain);
  EXPECT_EQ(refit.rounds(), stopped.rounds());
  EXPECT_EQ(refit.predict(test.values.data(), test.rows, test.cols),
            expected.predict(test.values.data(), test.rows, test.cols));
  EXPECT_NE(refit.save(), stopped.save());
}

TEST(BoostedTrees, ClassificationGivesProbabilitiesAndSkipsMissingLabels) {
  FeatureTable train = sample(600, 4, true);
  for (int r = 0; r < train.rows; r += 5) train.labels[r] = std::nanf("");
  const FeatureTable val = sample(200, 5, true), test = sample(300, 6, true);
  TreeSettings s;
  s.classification = true;
  const BoostedTrees m = BoostedTrees::train(train, val, s);
  const auto p = m.predict(test.values.data(), test.rows, test.cols);
  int right = 0;
  for (int r = 0; r < test.rows; ++r) {
    ASSERT_GT(p[r], 0.0);
    ASSERT_LT(p[r], 1.0);
    right += (p[r] >= 0.5) == (test.labels[r] == 1.0f);
  }
  EXPECT_GT(right, test.rows * 85 / 100);
  // The margin is the log-odds the probability comes from.
  const auto logit = m.predict(test.values.data(), test.rows, test.cols, true);
  for (int r = 0; r < test.rows; ++r) ASSERT_NEAR(1 / (1 + std::exp(-logit[r])), p[r], 1e-6);
}

TEST(BoostedTrees, FailuresAreErrorsNotCrashes) {
  // Columns but no rows: train refuses this before it builds any matrix.
  FeatureTable none;
  none.cols = 3;
  EXPECT_THROW(BoostedTrees::train(none, none, TreeSettings{}), std::runtime_error);
  EXPECT_THROW(BoostedTrees::load("{not a model"), std::runtime_error);
}
