// Scores against scikit-learn's on the same inputs (roc_auc_score,
// average_precision_score, accuracy_score and matthews_corrcoef at 0.5,
// brier_score_loss, r2_score, scipy's spearmanr).
#include "EndpointScores.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace tarnel;

namespace {
const double kNaN = std::numeric_limits<double>::quiet_NaN();
}

TEST(ClassificationScores, AgreeWithScikitLearn) {
  struct Case {
    const char* name;
    std::vector<double> labels, probability;
    double auroc, auprc, accuracy, mcc, brier;
  };
  const Case cases[] = {
      {"tied scores", {0, 1, 1, 0, 1, 0, 1, 1}, {0.1, 0.4, 0.35, 0.4, 0.8, 0.2, 0.5, 0.5},
       0.9, 0.9266666666666665, 0.75, 0.6, 0.1915625},
      {"separated", {0, 0, 1, 1}, {0.1, 0.2, 0.8, 0.9}, 1.0, 1.0, 1.0, 1.0, 0.025},
      {"reversed", {1, 1, 0, 0}, {0.1, 0.2, 0.8, 0.9}, 0.0, 0.41666666666666663, 0.0, -1.0, 0.725},
      // A missing label drops its molecule, whatever its probability.
      {"missing labels", {0, kNaN, 0, 1, kNaN, 1}, {0.1, 0.99, 0.2, 0.8, 0.01, 0.9},
       1.0, 1.0, 1.0, 1.0, 0.025},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ClassificationScores s = classificationScores(c.labels, c.probability);
    EXPECT_NEAR(s.auroc, c.auroc, 1e-12);
    EXPECT_NEAR(s.auprc, c.auprc, 1e-12);
    EXPECT_NEAR(s.accuracy, c.accuracy, 1e-12);
    EXPECT_NEAR(s.mcc, c.mcc, 1e-12);
    EXPECT_NEAR(s.brier, c.brier, 1e-12);
  }
}

TEST(ClassificationScores, OneClassLeavesTheRankingUndefined) {
  const ClassificationScores s = classificationScores({1, 1, 1}, {0.2, 0.7, 0.9});
  EXPECT_EQ(s.n, 3);
  EXPECT_TRUE(std::isnan(s.auroc));
  EXPECT_TRUE(std::isnan(s.auprc));
  EXPECT_DOUBLE_EQ(s.mcc, 0.0);  // an empty margin, as scikit-learn scores it
  EXPECT_NEAR(s.accuracy, 2.0 / 3.0, 1e-15);
  const ClassificationScores none = classificationScores({kNaN}, {0.5});
  EXPECT_EQ(none.n, 0);
  EXPECT_TRUE(std::isnan(none.brier));
}

TEST(RegressionScores, AgreeWithScikitLearn) {
  const RegressionScores s = regressionScores({1.0, 2.5, -0.3, 4.0, 2.5, 0.7, kNaN},
                                              {1.2, 2.0, 0.1, 3.1, 2.9, 0.7, 100.0});
  EXPECT_EQ(s.n, 6);
  EXPECT_NEAR(s.rmse, 0.48648398397754744, 1e-12);
  EXPECT_NEAR(s.mae, 0.4, 1e-12);
  EXPECT_NEAR(s.r2, 0.8821902654867256, 1e-12);
  EXPECT_NEAR(s.spearman, 0.9856107606091624, 1e-12);
}

TEST(RegressionScores, RSquaredIsNotACorrelation) {
  // A prediction off by a constant correlates perfectly and still scores below 1.
  const RegressionScores shifted = regressionScores({1, 2, 3}, {2, 3, 4});
  EXPECT_NEAR(shifted.r2, 1.0 - 3.0 / 2.0, 1e-15);
  EXPECT_NEAR(shifted.spearman, 1.0, 1e-15);
  // Constant measured values: a perfect fit scores 1, any other 0.
  EXPECT_DOUBLE_EQ(regressionScores({2, 2}, {2, 2}).r2, 1.0);
  EXPECT_DOUBLE_EQ(regressionScores({2, 2}, {1, 2}).r2, 0.0);
  EXPECT_TRUE(std::isnan(regressionScores({2, 2}, {1, 3}).spearman));
}
