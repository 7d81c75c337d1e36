// The output loss: its error is the derivative of its loss, a missing label
// adds exactly nothing, and the class weights balance the rarer class.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "FiniteDifference.h"
#include "OutputLoss.h"

namespace {

const double NA = std::nan("");

}  // namespace

TEST(OutputLoss, ErrorIsTheDerivativeOfTheLossAndMissingLabelsAddNothing) {
  struct Case {
    const char* name;
    bool classification;
    std::vector<double> outputs, labels;
  };
  const Case cases[] = {
      {"regression", false, {0.3, -0.2, 0.45}, {0.1, NA, -0.4}},
      {"classification", true, {1.2, -0.7, 0.05}, {1, 0, NA}},
      {"confident logits", true, {30.0, -25.0, 12.0}, {0, 0, 1}},
  };
  for (const Case& c : cases) {
    OutputLoss loss(3, c.classification);
    if (c.classification) loss.setClassWeights({1.0, 0.5, 2.0}, {3.0, 1.0, 1.5});
    std::vector<double> outputs = c.outputs, error(3);
    loss.outputError(outputs.data(), c.labels.data(), error.data());
    for (int k = 0; k < 3; ++k) {
      const std::string what = std::string(c.name) + " output " + std::to_string(k);
      if (std::isnan(c.labels[k])) {
        EXPECT_EQ(error[k], 0.0) << what;
        continue;
      }
      expectNear(error[k], centralDifference(outputs[k], [&] { return loss.loss(outputs.data(), c.labels.data()); }),
                 what);
    }
    EXPECT_TRUE(std::isfinite(loss.loss(outputs.data(), c.labels.data()))) << c.name;
  }
}

TEST(OutputLoss, AllLabelsMissingIsNoLoss) {
  for (bool classification : {false, true}) {
    const OutputLoss loss(2, classification);
    const double outputs[2] = {0.4, -3.0}, labels[2] = {NA, NA};
    double error[2] = {1, 1};
    loss.outputError(outputs, labels, error);
    EXPECT_EQ(loss.loss(outputs, labels), 0.0);
    EXPECT_EQ(error[0], 0.0);
    EXPECT_EQ(error[1], 0.0);
  }
}

TEST(OutputLoss, BalanceWeightsTheRarerClassOfEachTargetAndBaseRatesFollow) {
  // Five molecules, three labels each. Target 0: one 1 among five; target 1:
  // three 1s, one 0 and a missing label; target 2: only 0s, which cannot be balanced.
  const std::vector<double> labels = {1, 1, 0,  //
                                      0, 1, 0,  //
                                      0, 1, 0,  //
                                      0, 0, 0,  //
                                      0, NA, 0};
  OutputLoss loss(3, true);
  // Before balancing the outputs start at each target's base rate.
  const std::vector<double> base = loss.baseLogits(labels, 5);
  EXPECT_DOUBLE_EQ(base[0], std::log(1.0 / 4));
  EXPECT_DOUBLE_EQ(base[1], std::log(3.0 / 1));
  EXPECT_EQ(base[2], 0.0);
  loss.balanceClasses(labels, 5);
  EXPECT_EQ(loss.baseLogits(labels, 5), (std::vector<double>{0.0, 0.0, 0.0}));
  EXPECT_EQ(loss.classWeight(0, 1), 4.0);
  EXPECT_EQ(loss.classWeight(0, 0), 1.0);
  EXPECT_EQ(loss.classWeight(1, 0), 3.0);
  EXPECT_EQ(loss.classWeight(1, 1), 1.0);
  EXPECT_EQ(loss.classWeight(2, 0), 1.0);
  EXPECT_EQ(loss.classWeight(2, 1), 1.0);
}
