// Per-target scores: the area under the ROC curve with ties, missing labels
// left out, and the mean loss that ranks epochs.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "TargetScores.h"

namespace {
const double NA = std::nan("");
}

TEST(TargetScores, AreaUnderRoc) {
  struct Case {
    std::vector<double> scores, labels;
    double expected;
  };
  const Case cases[] = {
      {{0.1, 0.4, 0.35, 0.8}, {0, 0, 1, 1}, 0.75},  // one pair out of order of four
      {{0.9, 0.8, 0.2}, {0, 0, 1}, 0.0},
      {{0.5, 0.5, 0.5, 0.5}, {0, 1, 0, 1}, 0.5},  // ties count half
      {{0.2, 0.5, 0.5, 0.9}, {0, 0, 1, 1}, 0.875},
  };
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(areaUnderRoc(c.scores, c.labels), c.expected);
  EXPECT_TRUE(std::isnan(areaUnderRoc({0.1, 0.2}, {1, 1})));
}

TEST(TargetScores, MissingLabelsAreLeftOutOfEachTarget) {
  // Two targets, three molecules; the second target's middle label is missing.
  const std::vector<double> predictions = {1, 10, 2, 99, 3, 30};
  const std::vector<double> labels = {1, 12, 2, NA, 5, 30};
  const std::vector<TargetScore> s = scoreTargets(predictions, labels, 3, 2, false);
  EXPECT_EQ(s[0].labelled, 3);
  EXPECT_EQ(s[1].labelled, 2);
  EXPECT_DOUBLE_EQ(s[0].rmse, std::sqrt(4.0 / 3));
  EXPECT_DOUBLE_EQ(s[1].rmse, std::sqrt(2.0));
  EXPECT_DOUBLE_EQ(s[1].aae, 1.0);
  // Each RMSE as a share of its target's range: 1.1547 / 2 and 1.41421 / 20.
  EXPECT_DOUBLE_EQ(meanLoss(s, {2.0, 20.0}, false), (std::sqrt(4.0 / 3) / 2 + std::sqrt(2.0) / 20) / 2);
}

TEST(TargetScores, ClassificationScores) {
  const std::vector<double> probabilities = {0.9, 0.2, 0.6, 0.4};
  const std::vector<double> labels = {1, 0, 0, NA};
  const TargetScore s = scoreTargets(probabilities, labels, 4, 1, true)[0];
  EXPECT_EQ(s.labelled, 3);
  EXPECT_DOUBLE_EQ(s.accuracy, 2.0 / 3);
  EXPECT_DOUBLE_EQ(s.auroc, 1.0);
  EXPECT_NEAR(s.logLoss, -(std::log(0.9) + std::log(0.8) + std::log(0.4)) / 3, 1e-15);
}
