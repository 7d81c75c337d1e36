#pragma once
// The test molecules of an experiment with several targets or a
// classification target, one row per molecule with every target's columns
// (report/predictions.csv of such an experiment).

#include <string>
#include <vector>

#include "EndpointSummary.h"
#include "Results.h"

namespace tarnel {

struct EndpointRow {
  int index = 0, fold = 0;
  std::string label, smiles;  // when known
  double similarity = EndpointSummary::kNaN;
  int outOfDomain = -1;  // 1 out, 0 in, -1 without a domain
  // Per target: the label (NaN when missing), the mean prediction over the
  // models (classification: the probability of class 1), its sample sd (NaN
  // for one model), the interval (NaN without) and the recalibrated probability (NaN without).
  std::vector<double> measured, predicted, spread, lower, upper, calibrated;
};

// One row per test molecule, by molecule index.
std::vector<EndpointRow> endpointRows(const std::vector<FoldResults>& folds, std::size_t targets);

// index,fold,label,smiles, then per target T measured_T,predicted_T,spread_T
// (and lower_T,upper_T for a regression target with intervals, calibrated_T
// for a recalibrated classification target), then similarity,domain when the
// folds have a domain.
std::string endpointPredictionsCsv(const std::vector<EndpointRow>& rows, const std::vector<ReportTarget>& targets);

}  // namespace tarnel
