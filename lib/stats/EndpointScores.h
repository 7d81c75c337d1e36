#pragma once
// Scores of predictions against measured values, per target, as chemists
// compare models: regression errors and rank correlation, classification
// ranking and calibration. A NaN measured value is a missing label and is
// left out; every score is NaN where it is undefined.

#include <vector>

namespace tarnel {

struct RegressionScores {
  int n = 0;
  double rmse, mae;
  double r2;        // 1 - residual / total sum of squares (not a squared correlation)
  double spearman;  // Pearson correlation of average ranks
};

struct ClassificationScores {
  int n = 0, positives = 0;
  double auroc;     // ties count one half
  double auprc;     // average precision: precision summed over the recall steps
  double accuracy;  // at probability 0.5 (0.5 counts as class 1)
  double mcc;       // Matthews correlation at 0.5; 0 when a margin is empty
  double brier;     // mean squared difference of probability and label
};

RegressionScores regressionScores(const std::vector<double>& measured,
                                  const std::vector<double>& predicted);

// labels: 0, 1 or NaN; probability: of class 1.
ClassificationScores classificationScores(const std::vector<double>& labels,
                                          const std::vector<double>& probability);

// Average ranks (1-based; tied values share the mean of their ranks).
std::vector<double> averageRanks(const std::vector<double>& values);

}  // namespace tarnel
