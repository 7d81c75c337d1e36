#include <cmath>
#include <cstdio>

#include "EndpointSummary.h"
#include "General.h"
#include "JsonWriter.h"
#include "NumberText.h"
#include "SimilarityBins.h"
#include "TextHelpers.h"

namespace tarnel {

namespace {

std::string f3(double v) { return fixedText(v, 3); }

std::string regressionRow(const std::string& name, const char* kind, int n, const RegressionScores& r) {
  return formattedLine("  %-24s %-9s %7s %8s %8s %8s %8s", name.c_str(), kind, n < 0 ? "" : std::to_string(n).c_str(),
                       f3(r.rmse).c_str(), f3(r.mae).c_str(), f3(r.r2).c_str(), f3(r.spearman).c_str());
}

std::string classificationRow(const std::string& name, const char* kind, int n, const ClassificationScores& c) {
  return formattedLine("  %-24s %-9s %7s %8s %8s %8s %8s %8s", name.c_str(), kind,
                       n < 0 ? "" : std::to_string(n).c_str(), f3(c.auroc).c_str(), f3(c.auprc).c_str(),
                       f3(c.accuracy).c_str(), f3(c.mcc).c_str(), f3(c.brier).c_str());
}

void regressionJson(JsonWriter& j, const RegressionScores& r) {
  j.key("rmse").value(r.rmse).key("mae").value(r.mae).key("r2").value(r.r2).key("spearman").value(r.spearman);
}

void classificationJson(JsonWriter& j, const ClassificationScores& c) {
  j.key("auroc").value(c.auroc).key("auprc").value(c.auprc).key("accuracy").value(c.accuracy);
  j.key("mcc").value(c.mcc).key("brier").value(c.brier);
}

// The ensemble and single rows of each target of one task, then their means over the targets.
template <typename Scores>
std::string taskRows(const std::vector<EndpointSummary>& all, bool classification, Scores EndpointSummary::*ensemble,
                     Scores EndpointSummary::*single, Scores TaskMeans::*ensembleMean, Scores TaskMeans::*singleMean,
                     std::string (*row)(const std::string&, const char*, int, const Scores&)) {
  std::string t;
  for (const EndpointSummary& s : all) {
    if (s.target.classification != classification) continue;
    t += row(s.target.name, "ensemble", s.n, s.*ensemble);
    t += row("", "single", s.n, s.*single);
  }
  const TaskMeans m = taskMeans(all, classification);
  if (m.targets > 1) {
    t += row("mean of " + std::to_string(m.targets) + " targets", "ensemble", -1, m.*ensembleMean);
    t += row("", "single", -1, m.*singleMean);
  }
  return t;
}

}  // namespace

std::string endpointsText(const std::vector<EndpointSummary>& all) {
  const bool classification = taskMeans(all, true).targets > 0, regression = taskMeans(all, false).targets > 0;
  std::string t =
      "\nScores per target, pooled over the test folds (ensemble: the mean prediction over a fold's models;\n"
      "single: the mean over the models of each model's pooled score" +
      std::string(regression ? "; R² = 1 - SSres/SStot):\n" : "):\n");
  if (regression)
    t += formattedLine("  %-24s %-9s %7s %8s %8s %8s %8s", "target", "", "n", "RMSE", "MAE", "R²", "Spearman") +
         taskRows(all, false, &EndpointSummary::ensembleRegression, &EndpointSummary::singleRegression,
                  &TaskMeans::ensembleRegression, &TaskMeans::singleRegression, regressionRow);
  if (classification) {
    t += formattedLine("  %-24s %-9s %7s %8s %8s %8s %8s %8s", "target", "", "n", "AUROC", "AUPRC", "accuracy", "MCC",
                       "Brier") +
         taskRows(all, true, &EndpointSummary::ensembleClassification, &EndpointSummary::singleClassification,
                  &TaskMeans::ensembleClassification, &TaskMeans::singleClassification, classificationRow);
    t += "AUPRC is the average precision (precision summed over the recall steps); accuracy and MCC at 0.5.\n";
    // The columns after Platt scaling only where the models were made to recalibrate.
    bool recalibrated = false;
    for (const EndpointSummary& s : all) recalibrated = recalibrated || (s.target.classification && !std::isnan(s.calibratedBrier));
    t += "\nCalibration of the ensemble's probabilities (ECE: " + std::to_string(kReliabilityBins) +
         " equal-width bins, weighted by their molecules),\n" +
         (recalibrated ? "before and after Platt scaling fitted on each fold's validation molecules:\n"
                       : "as trained (--calibrate-probabilities 1 would Platt-scale them on each fold's validation "
                         "molecules):\n");
    t += recalibrated ? formattedLine("  %-24s %7s %10s %10s %14s %14s", "target", "n", "Brier", "ECE", "Brier after", "ECE after")
                      : formattedLine("  %-24s %7s %10s %10s", "target", "n", "Brier", "ECE");
    for (const EndpointSummary& s : all)
      if (s.target.classification)
        t += recalibrated ? formattedLine("  %-24s %7d %10s %10s %14s %14s", s.target.name.c_str(), s.n,
                                          f3(s.uncalibratedBrier).c_str(), f3(s.ece).c_str(),
                                          f3(s.calibratedBrier).c_str(), f3(s.calibratedEce).c_str())
                          : formattedLine("  %-24s %7d %10s %10s", s.target.name.c_str(), s.n,
                                          f3(s.uncalibratedBrier).c_str(), f3(s.ece).c_str());
  }
  bool intervals = false;
  for (const EndpointSummary& s : all) intervals = intervals || !std::isnan(s.coverage);
  if (intervals && all.size() > 1) {
    t += "\nPrediction intervals per regression target:\n";
    for (const EndpointSummary& s : all)
      if (!s.target.classification)
        t += "  " + s.target.name + ": coverage " + f3(s.coverage) + ", mean width " + f3(s.width) + "\n";
  }
  bool similarity = false;
  for (const EndpointSummary& s : all) similarity = similarity || !s.bySimilarity.empty();
  if (similarity && (all.size() > 1 || all[0].target.classification)) {
    t += "\nScore by similarity to the fold's training molecules (largest Tanimoto, Morgan radius 2;\n"
         "regression: ensemble RMSE, classification: AUROC; n in brackets):\n";
    std::string head = formattedLine("  %-24s", "target");
    head.pop_back();
    for (int b = 0; b < kSimilarityBins; ++b) {
      char bin[32];
      std::snprintf(bin, sizeof bin, "[%.1f, %.1f%s", similarityBinEdge(b), similarityBinEdge(b + 1),
                    b + 1 == kSimilarityBins ? "]" : ")");
      head += formattedLine(" %13s", bin);
      head.pop_back();
    }
    t += head + "\n";
    for (const EndpointSummary& s : all) {
      if (s.bySimilarity.empty()) continue;
      std::string row = formattedLine("  %-24s", s.target.name.c_str());
      row.pop_back();
      for (const SimilarityScore& b : s.bySimilarity) {
        row += formattedLine(" %13s", (f3(b.score) + " (" + std::to_string(b.n) + ")").c_str());
        row.pop_back();
      }
      t += row + "\n";
    }
  }
  return t;
}

std::string summaryJson(const std::string& split, int folds, int models, const std::vector<EndpointSummary>& all) {
  JsonWriter j;
  j.beginObject().key("split").value(split).key("folds").value(folds).key("models").value(models);
  j.key("targets").beginArray();
  for (const EndpointSummary& s : all) {
    j.beginObject().key("name").value(s.target.name);
    j.key("task").value(s.target.classification ? "classification" : "regression").key("n").value(s.n);
    if (s.target.classification) {
      j.key("positives").value(s.ensembleClassification.positives);
      j.key("ensemble").beginObject();
      classificationJson(j, s.ensembleClassification);
      j.key("brier_uncalibrated").value(s.uncalibratedBrier).key("ece_uncalibrated").value(s.ece);
      if (!s.calibratedReliability.empty())
        j.key("brier_calibrated").value(s.calibratedBrier).key("ece_calibrated").value(s.calibratedEce);
      j.end().key("single").beginObject();
      classificationJson(j, s.singleClassification);
      j.end();
    } else {
      j.key("ensemble").beginObject();
      regressionJson(j, s.ensembleRegression);
      if (!std::isnan(s.coverage)) j.key("coverage").value(s.coverage).key("width").value(s.width);
      j.end().key("single").beginObject();
      regressionJson(j, s.singleRegression);
      j.end();
    }
    if (!s.bySimilarity.empty()) {
      j.key("by_similarity").beginArray();
      for (const SimilarityScore& b : s.bySimilarity)
        j.beginObject()
            .key("low")
            .value(b.low)
            .key("high")
            .value(b.high)
            .key("n")
            .value(b.n)
            .key(s.target.classification ? "auroc" : "rmse")
            .value(b.score)
            .end();
      j.end();
    }
    j.end();
  }
  j.end();
  j.key("mean").beginObject();
  for (const bool classification : {false, true}) {
    const TaskMeans m = taskMeans(all, classification);
    if (m.targets == 0) continue;
    j.key(classification ? "classification" : "regression").beginObject().key("targets").value(m.targets);
    j.key("ensemble").beginObject();
    classification ? classificationJson(j, m.ensembleClassification) : regressionJson(j, m.ensembleRegression);
    j.end().key("single").beginObject();
    classification ? classificationJson(j, m.singleClassification) : regressionJson(j, m.singleRegression);
    j.end().end();
  }
  j.end().end();
  return j.text();
}

std::string reliabilityCsv(const std::vector<EndpointSummary>& all) {
  std::string t =
      "target,bin_low,bin_high,n,mean_probability,observed_rate,calibrated_n,calibrated_mean_probability,"
      "calibrated_observed_rate\n";
  const auto number = [](double v) { return std::isnan(v) ? std::string() : shortestDecimal(v); };
  for (const EndpointSummary& s : all) {
    if (!s.target.classification) continue;
    for (std::size_t b = 0; b < s.reliability.size(); ++b) {
      const ReliabilityBin& r = s.reliability[b];
      t += csvQuoted(s.target.name) + "," + shortestDecimal(static_cast<double>(b) / kReliabilityBins) + "," +
           shortestDecimal(static_cast<double>(b + 1) / kReliabilityBins) + "," + std::to_string(r.n) + "," +
           (r.n ? number(r.meanProbability) + "," + number(r.observedRate) : std::string(","));
      if (b < s.calibratedReliability.size()) {
        const ReliabilityBin& c = s.calibratedReliability[b];
        t += "," + std::to_string(c.n) + "," +
             (c.n ? number(c.meanProbability) + "," + number(c.observedRate) : std::string(","));
      } else {
        t += ",,,";
      }
      t += "\n";
    }
  }
  return t;
}

std::string endpointSimilarityCsv(const std::vector<EndpointSummary>& all) {
  std::string t = "target,task,bin_low,bin_high,n,score\n";
  for (const EndpointSummary& s : all)
    for (const SimilarityScore& b : s.bySimilarity)
      t += csvQuoted(s.target.name) + "," + (s.target.classification ? "classification" : "regression") + "," +
           shortestDecimal(b.low) + "," + shortestDecimal(b.high) + "," + std::to_string(b.n) + "," +
           (std::isnan(b.score) ? "" : shortestDecimal(b.score)) + "\n";
  return t;
}

}  // namespace tarnel
