// Per-target scores pooled over folds, against scikit-learn's on the same
// predictions (r2_score, roc_auc_score, average_precision_score, ...; the
// numbers were computed once with scikit-learn and written in).
#include "EndpointSummary.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace tarnel;

namespace {

const double kNaN = std::nan("");

// Two folds of three test molecules, two models, a regression and a
// classification target, each with a missing label whose prediction would
// spoil every score were it counted.
std::vector<FoldResults> twoFolds() {
  std::vector<FoldResults> folds(2);
  folds[0].testIndices = {0, 2, 4};
  folds[1].testIndices = {1, 3, 5};
  const double logS[2][3] = {{1.0, 2.0, kNaN}, {3.0, 0.5, 1.5}};
  const double logS0[2][3] = {{1.2, 1.7, 9.0}, {2.5, 0.9, 1.4}}, logS1[2][3] = {{0.8, 2.4, 9.0}, {3.3, 0.1, 2.0}};
  const double tox[2][3] = {{0, 1, 1}, {kNaN, 0, 1}};
  const double tox0[2][3] = {{0.2, 0.6, 0.4}, {0.9, 0.3, 0.8}}, tox1[2][3] = {{0.4, 0.8, 0.1}, {0.1, 0.5, 0.35}};
  for (int f = 0; f < 2; ++f) {
    TargetFold r, c;
    r.measured.assign(logS[f], logS[f] + 3);
    r.predicted = {{logS0[f], logS0[f] + 3}, {logS1[f], logS1[f] + 3}};
    r.lower = {0, 0, 0};
    r.upper = {1.5, 2.5, 2.5};
    c.measured.assign(tox[f], tox[f] + 3);
    c.predicted = {{tox0[f], tox0[f] + 3}, {tox1[f], tox1[f] + 3}};
    folds[f].targets = {r, c};
  }
  return folds;
}

}  // namespace

TEST(EndpointSummary, PooledEnsembleAndSingleScoresAgreeWithScikitLearn) {
  const std::vector<EndpointSummary> s = summarizeEndpoints(twoFolds(), {{"logS", false}, {"tox", true}});
  ASSERT_EQ(s.size(), 2u);
  EXPECT_EQ(s[0].n, 5);
  EXPECT_NEAR(s[0].ensembleRegression.rmse, 0.10246950765959596, 1e-12);
  EXPECT_NEAR(s[0].ensembleRegression.mae, 0.07, 1e-12);
  EXPECT_NEAR(s[0].ensembleRegression.r2, 0.9858108108108108, 1e-12);
  EXPECT_NEAR(s[0].singleRegression.rmse, 0.352914108856467, 1e-12);  // mean of the models' pooled RMSE
  EXPECT_NEAR(s[0].singleRegression.r2, 0.8310810810810811, 1e-12);
  EXPECT_NEAR(s[0].coverage, 0.8, 1e-15);  // 3.0 lies above its interval
  EXPECT_NEAR(s[0].width, 2.1, 1e-12);  // the unlabelled molecule's interval left out

  EXPECT_EQ(s[1].n, 5);
  const ClassificationScores& e = s[1].ensembleClassification;
  EXPECT_NEAR(e.auroc, 0.6666666666666666, 1e-12);
  EXPECT_NEAR(e.auprc, 0.8666666666666667, 1e-12);
  EXPECT_NEAR(e.accuracy, 0.8, 1e-12);
  EXPECT_NEAR(e.mcc, 0.6666666666666666, 1e-12);
  EXPECT_NEAR(e.brier, 0.216625, 1e-12);
  EXPECT_NEAR(s[1].ece, 0.435, 1e-12);
  const ClassificationScores& single = s[1].singleClassification;
  EXPECT_NEAR(single.auprc, 0.85, 1e-12);
  EXPECT_NEAR(single.accuracy, 0.6, 1e-12);
  EXPECT_NEAR(single.mcc, 0.25, 1e-12);
  EXPECT_NEAR(single.brier, 0.23725, 1e-12);
  EXPECT_TRUE(std::isnan(s[1].calibratedBrier));  // no recalibrated probabilities given
}

TEST(EndpointSummary, SummaryJsonNamesTheSplitEachTargetAndTheMeans) {
  const std::vector<EndpointSummary> s = summarizeEndpoints(twoFolds(), {{"logS", false}, {"tox", true}});
  const std::string json = summaryJson("scaffold", 2, 2, s);
  for (const char* part : {"{\n  \"split\": \"scaffold\",\n  \"folds\": 2,\n  \"models\": 2,\n  \"targets\": [\n",
                           "\"name\": \"logS\",\n      \"task\": \"regression\",\n      \"n\": 5,\n      \"ensemble\": {\n"
                           "        \"rmse\": 0.10246950765959596,",
                           "\"coverage\": 0.8,", "\"task\": \"classification\"", "\"auprc\": 0.85,",
                           "\"mean\": {\n    \"regression\": {\n      \"targets\": 1,"})
    EXPECT_NE(json.find(part), std::string::npos) << part << "\nin\n" << json;
  EXPECT_EQ(json, summaryJson("scaffold", 2, 2, s));
}
