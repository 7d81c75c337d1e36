#include "EndpointPredictions.h"

#include <algorithm>
#include <cmath>

#include "General.h"
#include "Metrics.h"

namespace tarnel {

std::vector<EndpointRow> endpointRows(const std::vector<FoldResults>& folds, std::size_t targets) {
  constexpr double nan = EndpointSummary::kNaN;
  std::vector<EndpointRow> rows;
  for (std::size_t f = 0; f < folds.size(); ++f) {
    const FoldResults& fold = folds[f];
    for (std::size_t i = 0; i < fold.testIndices.size(); ++i) {
      EndpointRow r;
      r.index = fold.testIndices[i];
      r.fold = static_cast<int>(f);
      if (i < fold.similarity.size()) r.similarity = fold.similarity[i];
      if (i < fold.outOfDomain.size()) r.outOfDomain = fold.outOfDomain[i];
      for (std::size_t t = 0; t < targets; ++t) {
        const TargetFold& target = fold.targets.at(t);
        std::vector<double> byModel;
        for (const std::vector<double>& model : target.predicted) byModel.push_back(model[i]);
        double mean = nan, sd = nan;
        meanAndSpread(byModel, mean, sd);
        r.measured.push_back(target.measured[i]);
        r.predicted.push_back(mean);
        r.spread.push_back(byModel.size() < 2 ? nan : sd);
        r.lower.push_back(i < target.lower.size() ? target.lower[i] : nan);
        r.upper.push_back(i < target.upper.size() ? target.upper[i] : nan);
        r.calibrated.push_back(i < target.calibrated.size() ? target.calibrated[i] : nan);
      }
      rows.push_back(std::move(r));
    }
  }
  std::stable_sort(rows.begin(), rows.end(),
                   [](const EndpointRow& a, const EndpointRow& b) { return a.index < b.index; });
  return rows;
}

std::string endpointPredictionsCsv(const std::vector<EndpointRow>& rows, const std::vector<ReportTarget>& targets) {
  const auto number = [](double v) {
    return std::isnan(v) ? std::string() : std::isinf(v) ? std::string(v > 0 ? "inf" : "-inf") : shortestDecimal(v);
  };
  const auto anyOf = [&rows](std::size_t t, std::vector<double> EndpointRow::*column) {
    return std::any_of(rows.begin(), rows.end(), [&](const EndpointRow& r) { return !std::isnan((r.*column)[t]); });
  };
  std::vector<char> intervals, calibrated;
  std::string t = "index,fold,label,smiles";
  for (std::size_t k = 0; k < targets.size(); ++k) {
    const std::string& name = targets[k].name;
    intervals.push_back(anyOf(k, &EndpointRow::lower) ? 1 : 0);
    calibrated.push_back(anyOf(k, &EndpointRow::calibrated) ? 1 : 0);
    t += "," + csvQuoted("measured_" + name) + "," + csvQuoted("predicted_" + name) + "," + csvQuoted("spread_" + name);
    if (intervals[k]) t += "," + csvQuoted("lower_" + name) + "," + csvQuoted("upper_" + name);
    if (calibrated[k]) t += "," + csvQuoted("calibrated_" + name);
  }
  const bool domain = std::any_of(rows.begin(), rows.end(), [](const EndpointRow& r) { return r.outOfDomain >= 0; });
  t += domain ? ",similarity,domain\n" : "\n";
  for (const EndpointRow& r : rows) {
    t += std::to_string(r.index) + "," + std::to_string(r.fold) + "," + csvQuoted(r.label) + "," + csvQuoted(r.smiles);
    for (std::size_t k = 0; k < targets.size(); ++k) {
      t += "," + number(r.measured[k]) + "," + number(r.predicted[k]) + "," + number(r.spread[k]);
      if (intervals[k]) t += "," + number(r.lower[k]) + "," + number(r.upper[k]);
      if (calibrated[k]) t += "," + number(r.calibrated[k]);
    }
    if (domain) t += "," + number(r.similarity) + "," + (r.outOfDomain < 0 ? "" : r.outOfDomain ? "out" : "in");
    t += "\n";
  }
  return t;
}

}  // namespace tarnel
