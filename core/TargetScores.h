#pragma once
// Measures of a model on a set of molecules, one per target, from rows of K
// predictions and K labels per molecule (a NaN label is missing and left out).
// Regression: RMSE, AAE and squared Pearson correlation as the single-target
// statistics define them. Classification (predictions are probabilities of
// class 1): log loss, area under the ROC curve and accuracy at 0.5.

#include <string>
#include <vector>

struct TargetScore {
  int labelled = 0;  // molecules with a label for this target
  // Regression
  double rmse = 0, aae = 0, r2 = 0;
  // Classification
  double logLoss = 0, auroc = 0, accuracy = 0;
};

std::vector<TargetScore> scoreTargets(const std::vector<double>& predictions, const std::vector<double>& labels,
                                      int n, int targets, bool classification);

// Area under the ROC curve of scores against labels 0 and 1 (ties count half);
// NaN unless both classes occur.
double areaUnderRoc(const std::vector<double>& scores, const std::vector<double>& labels);

// The key models are ranked by: the mean over targets of the log loss
// (classification), or of the RMSE as a share of the target's training range
// (regression; ranges[k] = max - min), so that targets in different units
// weigh alike. A target without labels is left out.
double meanLoss(const std::vector<TargetScore>& scores, const std::vector<double>& ranges, bool classification);

// A label as logs write it: the number, or NA when it is missing.
std::string labelText(double label);
