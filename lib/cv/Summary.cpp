#include "Summary.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <sstream>

#include "General.h"
#include "NumberText.h"
#include "TextHelpers.h"

namespace tarnel {

Summary summarize(const std::vector<FoldResults>& folds) {
  Summary s;
  const std::size_t models = folds.empty() ? 0 : folds[0].predicted.size();
  std::vector<double> allMeasured, allEnsemble;
  std::vector<std::vector<double>> allPredicted(models);
  for (std::size_t f = 0; f < folds.size(); ++f) {
    const FoldResults& fold = folds[f];
    std::vector<ErrorStats> runs;
    for (std::size_t m = 0; m < models; ++m) {
      runs.push_back(errorStats(fold.measured, fold.predicted[m]));
      allPredicted[m].insert(allPredicted[m].end(), fold.predicted[m].begin(), fold.predicted[m].end());
    }
    s.perRun.push_back(runs);
    std::vector<double> ensemble(fold.measured.size());
    for (std::size_t i = 0; i < fold.measured.size(); ++i) {
      std::vector<double> byModel(models);
      for (std::size_t m = 0; m < models; ++m) byModel[m] = fold.predicted[m][i];
      double mean = 0, sd = 0;
      meanAndSpread(byModel, mean, sd);
      if (models < 2) sd = std::numeric_limits<double>::quiet_NaN();  // one model has no spread
      ensemble[i] = mean;
      s.rows.push_back({fold.testIndices[i], static_cast<int>(f), fold.measured[i], mean, sd, "", ""});
      if (i < fold.lower.size()) {
        PredictionRow& r = s.rows.back();
        r.lower = fold.lower[i];
        r.upper = fold.upper[i];
        r.constantLower = fold.constantLower[i];
        r.constantUpper = fold.constantUpper[i];
      }
      if (i < fold.outOfDomain.size()) {
        s.rows.back().similarity = fold.similarity[i];
        s.rows.back().outOfDomain = fold.outOfDomain[i];
      }
    }
    s.foldEnsemble.push_back(errorStats(fold.measured, ensemble));
    allMeasured.insert(allMeasured.end(), fold.measured.begin(), fold.measured.end());
    allEnsemble.insert(allEnsemble.end(), ensemble.begin(), ensemble.end());
  }
  for (std::size_t m = 0; m < models; ++m) s.pooledModel.push_back(errorStats(allMeasured, allPredicted[m]));
  s.pooledEnsemble = errorStats(allMeasured, allEnsemble);
  std::stable_sort(s.rows.begin(), s.rows.end(), [](const PredictionRow& a, const PredictionRow& b) {
    return a.index != b.index ? a.index < b.index : a.fold < b.fold;
  });
  return s;
}

namespace {


std::string f4(double v) { return fixedText(v, 4); }



// "mean ± sd (min to max)" of one measure over a set of errors.
std::string spreadText(const std::vector<ErrorStats>& stats, double ErrorStats::*measure) {
  std::vector<double> values;
  for (const ErrorStats& e : stats) values.push_back(e.*measure);
  double mean = 0, sd = 0;
  meanAndSpread(values, mean, sd);
  // The two iterators are read below, so stats must hold at least one entry.
  const auto [lo, hi] = std::minmax_element(values.begin(), values.end());
  return f4(mean) + " ± " + f4(sd) + " (" + f4(*lo) + " to " + f4(*hi) + ")";
}

}  // namespace

std::string summaryTable(const Experiment& e, const Summary& s) {
  std::string t = "Cross-validation of " + e.testDir() + " (data/" + e.data + "): " + std::to_string(e.folds) +
                  " folds x " + counted(e.models, "model") + ", " + std::to_string(s.pooledEnsemble.n) +
                  " test molecules\n";
  t += "Ensemble = mean prediction over the models of a fold.\n\n";
  t += formattedLine("%-8s %6s  %-26s  %-26s", "fold", "n", "ensemble RMSE  AAE     r2", "model RMSE mean ± sd (range)");
  for (std::size_t f = 0; f < s.foldEnsemble.size(); ++f) {
    const ErrorStats& ens = s.foldEnsemble[f];
    t += formattedLine("%-8zu %6d  %-7s  %-7s %-7s   %s", f, ens.n, f4(ens.rmse).c_str(), f4(ens.aae).c_str(),
             f4(ens.r2).c_str(), spreadText(s.perRun[f], &ErrorStats::rmse).c_str());
  }
  t += "\nPooled over all folds:\n";
  t += formattedLine("%-18s %6s  %-7s  %-7s  %-7s", "model", "n", "RMSE", "AAE", "r2");
  for (std::size_t m = 0; m < s.pooledModel.size(); ++m) {
    const ErrorStats& p = s.pooledModel[m];
    t += formattedLine("%-18zu %6d  %-7s  %-7s  %-7s", m, p.n, f4(p.rmse).c_str(), f4(p.aae).c_str(), f4(p.r2).c_str());
  }
  const ErrorStats& ens = s.pooledEnsemble;
  t += formattedLine("%-18s %6d  %-7s  %-7s  %-7s", "ensemble", ens.n, f4(ens.rmse).c_str(), f4(ens.aae).c_str(),
           f4(ens.r2).c_str());
  t += "\nAverage over models of the pooled RMSE: " + spreadText(s.pooledModel, &ErrorStats::rmse) + "\n";
  t += "Ensemble RMSE over folds:               " + spreadText(s.foldEnsemble, &ErrorStats::rmse) + "\n";
  return t;
}

// Each fold's models come first, then its ensemble, and the pooled lines close the file: 2 folds x
// 3 models give 2 * 4 + 4 = 12 lines below the header.
std::string metricsCsv(const Summary& s) {
  std::ostringstream out;
  const auto line = [&out](const std::string& scope, const std::string& model, const ErrorStats& e) {
    out << scope << ',' << model << ',' << e.n << ',' << shortestDecimal(e.rmse) << ',' << shortestDecimal(e.aae) << ','
        << shortestDecimal(e.r2) << '\n';
  };
  out << "scope,model,n,rmse,aae,r2\n";
  for (std::size_t f = 0; f < s.perRun.size(); ++f) {
    for (std::size_t m = 0; m < s.perRun[f].size(); ++m) line("fold" + std::to_string(f), std::to_string(m), s.perRun[f][m]);
    line("fold" + std::to_string(f), "ensemble", s.foldEnsemble[f]);
  }
  for (std::size_t m = 0; m < s.pooledModel.size(); ++m) line("pooled", std::to_string(m), s.pooledModel[m]);
  line("pooled", "ensemble", s.pooledEnsemble);
  return out.str();
}

std::string predictionsCsv(const Summary& s) {
  std::ostringstream out;
  const bool intervals = std::any_of(s.rows.begin(), s.rows.end(), [](const PredictionRow& r) { return !std::isnan(r.lower); });
  const bool domain = std::any_of(s.rows.begin(), s.rows.end(), [](const PredictionRow& r) { return r.outOfDomain >= 0; });
  out << "index,fold,measured,predicted,spread,label,smiles" << (intervals ? ",lower,upper" : "")
      << (domain ? ",similarity,domain" : "") << "\n";
  const auto bound = [](double v) {
    return std::isnan(v) ? std::string() : std::isinf(v) ? std::string(v > 0 ? "inf" : "-inf") : shortestDecimal(v);
  };
  for (const PredictionRow& r : s.rows) {
    out << r.index << ',' << r.fold << ',' << shortestDecimal(r.measured) << ',' << shortestDecimal(r.predicted) << ','
        << (std::isnan(r.spread) ? "" : shortestDecimal(r.spread)) << ',' << csvQuoted(r.label) << ','
        << csvQuoted(r.smiles);
    if (intervals) out << ',' << bound(r.lower) << ',' << bound(r.upper);
    if (domain) out << ',' << bound(r.similarity) << ',' << (r.outOfDomain < 0 ? "" : r.outOfDomain ? "out" : "in");
    out << '\n';
  }
  return out.str();
}

}  // namespace tarnel
