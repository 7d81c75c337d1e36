#include "TargetTrees.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

using namespace tarnel;

namespace {

// Two targets of three features: y0 = x0 + x1 measured everywhere, y1 = x0 - x2
// measured on every third row only.
TargetTable twoTargets(int rows, std::uint32_t seed) {
  std::mt19937 rng(seed);
  std::normal_distribution<float> x(0, 1);
  TargetTable t;
  t.rows = rows;
  t.cols = 3;
  t.targets = 2;
  for (int r = 0; r < rows; ++r) {
    const float v[3] = {x(rng), x(rng), x(rng)};
    t.values.insert(t.values.end(), v, v + 3);
    t.labels.push_back(v[0] + v[1]);
    t.labels.push_back(r % 3 == 0 ? v[0] - v[2] : std::nanf(""));
  }
  return t;
}

// The rows of target k that are labelled, as a table of their own.
FeatureTable onlyLabelled(const TargetTable& t, int k) {
  FeatureTable out;
  out.cols = t.cols;
  for (int r = 0; r < t.rows; ++r) {
    const float y = t.labels[static_cast<std::size_t>(r) * t.targets + k];
    if (std::isnan(y)) continue;
    out.values.insert(out.values.end(), t.values.begin() + r * t.cols, t.values.begin() + (r + 1) * t.cols);
    out.labels.push_back(y);
    ++out.rows;
  }
  return out;
}

TreeSettings quick() {
  TreeSettings s;
  s.maxRounds = 200;
  s.earlyStopping = 20;
  return s;
}

}  // namespace

TEST(TargetTrees, EachTargetsBoosterSeesOnlyItsLabelledRows) {
  const TargetTable train = twoTargets(600, 1), validation = twoTargets(150, 2);
  const TargetTrees all = TargetTrees::train(train, validation, quick());
  ASSERT_EQ(all.targets(), 2);
  for (int k = 0; k < 2; ++k) {
    const BoostedTrees alone = BoostedTrees::train(onlyLabelled(train, k), onlyLabelled(validation, k), quick());
    EXPECT_EQ(all.target(k).save(), alone.save()) << "target " << k;
  }
  // Predictions come row after row, one per target, and survive saving.
  const TargetTable test = twoTargets(40, 3);
  const std::vector<double> p = all.predict(test.values.data(), test.rows, test.cols);
  ASSERT_EQ(p.size(), 80u);
  const std::vector<double> second = all.target(1).predict(test.values.data(), test.rows, test.cols);
  for (int r = 0; r < test.rows; ++r) EXPECT_EQ(p[static_cast<std::size_t>(r) * 2 + 1], second[static_cast<std::size_t>(r)]);
  EXPECT_EQ(TargetTrees::load(all.save()).predict(test.values.data(), test.rows, test.cols), p);
}

TEST(TargetTrees, ATargetWithoutLabelsOrAMisshapenValidationIsRefused) {
  TargetTable train = twoTargets(60, 4);
  for (int r = 0; r < train.rows; ++r) train.labels[static_cast<std::size_t>(r) * 2 + 1] = std::nanf("");
  try {
    TargetTrees::train(train, TargetTable{}, quick());
    FAIL() << "trained a target with no labels";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("target 2"), std::string::npos) << e.what();
  }
  TargetTable narrow = twoTargets(20, 5);
  narrow.targets = 1;
  EXPECT_THROW(TargetTrees::train(twoTargets(60, 6), narrow, quick()), std::runtime_error);
}
