#pragma once
// Each target's scores over a cross-validation's test folds, pooled (all
// folds' test molecules scored together), as chemists compare models:
// regression RMSE, MAE, R² (1 - SSres/SStot) and Spearman's rho;
// classification AUROC, AUPRC (average precision, the step-wise sum
// scikit-learn's average_precision_score computes), accuracy and MCC at 0.5
// and the Brier score, with the reliability bins and the expected calibration
// error. "ensemble" scores the mean prediction over a fold's seed models;
// "single" is the mean over the models of each model's own pooled score.
// Molecules without a target's label are left out of that target's scores.

#include <limits>
#include <string>
#include <vector>

#include "EndpointScores.h"
#include "ProbabilityCalibration.h"
#include "Results.h"

namespace tarnel {

// The bins of the reliability diagram and of the expected calibration error.
constexpr int kReliabilityBins = 10;

struct SimilarityScore {
  double low = 0, high = 0;  // [low, high), the last bin closed
  int n = 0;
  double score = 0;  // ensemble RMSE (regression) or AUROC (classification); NaN where undefined
};

struct EndpointSummary {
  static constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
  ReportTarget target;
  int n = 0;  // test molecules with a label
  RegressionScores ensembleRegression, singleRegression;
  ClassificationScores ensembleClassification, singleClassification;
  // Regression with intervals: the share of labelled test molecules inside
  // their interval, and the intervals' mean width (NaN without intervals).
  double coverage = kNaN, width = kNaN;
  // Classification: the Brier score and expected calibration error of the
  // ensemble's probabilities before calibration, and after it (NaN without).
  double uncalibratedBrier = kNaN, ece = kNaN, calibratedBrier = kNaN, calibratedEce = kNaN;
  std::vector<ReliabilityBin> reliability, calibratedReliability;  // kReliabilityBins each (the second may be empty)
  std::vector<SimilarityScore> bySimilarity;                       // empty when no test molecule has a similarity
};

// One summary per target; `targets` names them (a FoldResults without
// per-target results is the first target's).
std::vector<EndpointSummary> summarizeEndpoints(const std::vector<FoldResults>& folds,
                                                const std::vector<ReportTarget>& targets);

// The mean over the targets of one task (classification or regression) of each score.
struct TaskMeans {
  int targets = 0;
  RegressionScores ensembleRegression, singleRegression;
  ClassificationScores ensembleClassification, singleClassification;
};
TaskMeans taskMeans(const std::vector<EndpointSummary>& all, bool classification);

// The report's text and files of these scores (EndpointReportText.cpp).
// The per-target table of the text report (with the means over targets when there are several).
std::string endpointsText(const std::vector<EndpointSummary>& s);

// report/summary.json: split ("random", "scaffold" or "column"), folds,
// models and per target its name, task, n, "ensemble" and "single" scores
// (regression: rmse, mae, r2, spearman, and coverage and width with
// intervals; classification: auroc, auprc, accuracy, mcc, brier, then
// brier_uncalibrated, ece_uncalibrated, and brier_calibrated, ece_calibrated
// with calibrated probabilities), then "mean": the same
// scores averaged over the targets of each task. null where undefined.
std::string summaryJson(const std::string& split, int folds, int models, const std::vector<EndpointSummary>& s);

// target,bin_low,bin_high,n,mean_probability,observed_rate,calibrated_n,calibrated_mean_probability,
// calibrated_observed_rate: the classification targets' reliability bins.
std::string reliabilityCsv(const std::vector<EndpointSummary>& s);
// target,task,bin_low,bin_high,n,score: each target's score per similarity bin.
std::string endpointSimilarityCsv(const std::vector<EndpointSummary>& s);

}  // namespace tarnel
