#include "EndpointSummary.h"

#include <cmath>
#include <cstdio>

#include "General.h"
#include "JsonWriter.h"
#include "NumberText.h"
#include "SimilarityBins.h"
#include "TextHelpers.h"

namespace tarnel {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// One target's results over all folds, in fold order.
struct Pooled {
  std::vector<double> measured, ensemble, lower, upper, calibrated, uncalibrated, similarity;
  std::vector<std::vector<double>> perModel;
};

void append(std::vector<double>& to, const std::vector<double>& from) { to.insert(to.end(), from.begin(), from.end()); }

Pooled pool(const std::vector<FoldResults>& folds, std::size_t t) {
  Pooled p;
  for (const FoldResults& fold : folds) {
    const bool own = t < fold.targets.size();
    const std::vector<double>& measured = own ? fold.targets[t].measured : fold.measured;
    const std::vector<std::vector<double>>& predicted = own ? fold.targets[t].predicted : fold.predicted;
    if (p.perModel.size() < predicted.size()) p.perModel.resize(predicted.size());
    for (std::size_t m = 0; m < predicted.size(); ++m) append(p.perModel[m], predicted[m]);
    const std::size_t first = p.ensemble.size();  // this fold's first molecule in the pooled lists
    for (std::size_t i = 0; i < measured.size(); ++i) {
      double sum = 0;
      for (const std::vector<double>& model : predicted) sum += model[i];
      p.ensemble.push_back(predicted.empty() ? kNaN : sum / static_cast<double>(predicted.size()));
    }
    append(p.measured, measured);
    const std::vector<double>& lower = own ? fold.targets[t].lower : fold.lower;
    const std::vector<double>& upper = own ? fold.targets[t].upper : fold.upper;
    const bool bounds = lower.size() == measured.size();
    for (std::size_t i = 0; i < measured.size(); ++i) {
      p.lower.push_back(bounds ? lower[i] : kNaN);
      p.upper.push_back(bounds ? upper[i] : kNaN);
    }
    const std::vector<double> none;
    const std::vector<double>& calibrated = own ? fold.targets[t].calibrated : none;
    const std::vector<double>& uncalibrated = own ? fold.targets[t].uncalibrated : none;
    for (std::size_t i = 0; i < measured.size(); ++i) {
      p.calibrated.push_back(calibrated.size() == measured.size() ? calibrated[i] : kNaN);
      // Without its own column the ensemble is the probability before calibration.
      p.uncalibrated.push_back(uncalibrated.size() == measured.size() ? uncalibrated[i] : p.ensemble[first + i]);
    }
    for (std::size_t i = 0; i < measured.size(); ++i)
      p.similarity.push_back(fold.similarity.size() == measured.size() ? fold.similarity[i] : kNaN);
  }
  return p;
}

void addScaled(RegressionScores& sum, const RegressionScores& s, double w) {
  sum.rmse += w * s.rmse;
  sum.mae += w * s.mae;
  sum.r2 += w * s.r2;
  sum.spearman += w * s.spearman;
}

void addScaled(ClassificationScores& sum, const ClassificationScores& s, double w) {
  sum.auroc += w * s.auroc;
  sum.auprc += w * s.auprc;
  sum.accuracy += w * s.accuracy;
  sum.mcc += w * s.mcc;
  sum.brier += w * s.brier;
}

RegressionScores zeroRegression() {
  RegressionScores s;
  s.rmse = s.mae = s.r2 = s.spearman = 0;
  return s;
}

ClassificationScores zeroClassification() {
  ClassificationScores s;
  s.auroc = s.auprc = s.accuracy = s.mcc = s.brier = 0;
  return s;
}

// The mean of the scores of a list (NaN where one is NaN, or the list is empty).
template <typename Scores>
Scores meanOf(const std::vector<Scores>& all, Scores zero) {
  Scores mean = zero;
  for (const Scores& s : all) addScaled(mean, s, 1.0 / static_cast<double>(all.size()));
  if (all.empty()) addScaled(mean, mean, kNaN);  // 0 + NaN * 0
  return mean;
}

std::vector<SimilarityScore> similarityScores(const Pooled& p, bool classification) {
  bool any = false;
  for (const double s : p.similarity) any = any || !std::isnan(s);
  if (!any) return {};
  std::vector<SimilarityScore> bins(static_cast<std::size_t>(kSimilarityBins));
  std::vector<std::vector<double>> measured(bins.size()), predicted(bins.size());
  for (std::size_t i = 0; i < p.measured.size(); ++i) {
    if (std::isnan(p.similarity[i]) || std::isnan(p.measured[i])) continue;
    const std::size_t b = static_cast<std::size_t>(similarityBinOf(p.similarity[i]));
    measured[b].push_back(p.measured[i]);
    predicted[b].push_back(p.ensemble[i]);
  }
  for (std::size_t b = 0; b < bins.size(); ++b) {
    bins[b].low = similarityBinEdge(static_cast<int>(b));
    bins[b].high = similarityBinEdge(static_cast<int>(b) + 1);
    bins[b].n = static_cast<int>(measured[b].size());
    bins[b].score = classification ? classificationScores(measured[b], predicted[b]).auroc
                                   : regressionScores(measured[b], predicted[b]).rmse;
  }
  return bins;
}

}  // namespace

std::vector<EndpointSummary> summarizeEndpoints(const std::vector<FoldResults>& folds,
                                                const std::vector<ReportTarget>& targets) {
  std::vector<EndpointSummary> out;
  for (std::size_t t = 0; t < targets.size(); ++t) {
    const Pooled p = pool(folds, t);
    EndpointSummary s;
    s.target = targets[t];
    if (s.target.classification) {
      s.ensembleClassification = classificationScores(p.measured, p.ensemble);
      std::vector<ClassificationScores> single;
      for (const std::vector<double>& model : p.perModel) single.push_back(classificationScores(p.measured, model));
      s.singleClassification = meanOf(single, zeroClassification());
      s.singleClassification.n = s.ensembleClassification.n;
      s.singleClassification.positives = s.ensembleClassification.positives;
      s.n = s.ensembleClassification.n;
      s.uncalibratedBrier = classificationScores(p.measured, p.uncalibrated).brier;
      s.reliability = reliabilityBins(p.measured, p.uncalibrated, kReliabilityBins);
      s.ece = expectedCalibrationError(p.measured, p.uncalibrated, kReliabilityBins);
      bool calibrated = !p.calibrated.empty();
      for (std::size_t i = 0; i < p.measured.size(); ++i)
        calibrated = calibrated && (std::isnan(p.measured[i]) || !std::isnan(p.calibrated[i]));
      if (calibrated) {
        s.calibratedBrier = classificationScores(p.measured, p.calibrated).brier;
        s.calibratedEce = expectedCalibrationError(p.measured, p.calibrated, kReliabilityBins);
        s.calibratedReliability = reliabilityBins(p.measured, p.calibrated, kReliabilityBins);
      }
    } else {
      s.ensembleRegression = regressionScores(p.measured, p.ensemble);
      std::vector<RegressionScores> single;
      for (const std::vector<double>& model : p.perModel) single.push_back(regressionScores(p.measured, model));
      s.singleRegression = meanOf(single, zeroRegression());
      s.singleRegression.n = s.ensembleRegression.n;
      s.n = s.ensembleRegression.n;
      int withInterval = 0, inside = 0;
      double widths = 0;
      for (std::size_t i = 0; i < p.measured.size(); ++i) {
        if (std::isnan(p.measured[i]) || std::isnan(p.lower[i]) || std::isnan(p.upper[i])) continue;
        ++withInterval;
        inside += p.lower[i] <= p.measured[i] && p.measured[i] <= p.upper[i] ? 1 : 0;
        widths += p.upper[i] - p.lower[i];
      }
      if (withInterval > 0) {
        s.coverage = static_cast<double>(inside) / withInterval;
        s.width = widths / withInterval;
      }
    }
    s.bySimilarity = similarityScores(p, s.target.classification);
    out.push_back(s);
  }
  return out;
}

namespace {

std::string f3(double v) { return fixedText(v, 3); }


// The means over the targets of one task.
struct TaskMeans {
  int targets = 0;
  RegressionScores ensembleRegression = zeroRegression(), singleRegression = zeroRegression();
  ClassificationScores ensembleClassification = zeroClassification(), singleClassification = zeroClassification();
};

TaskMeans taskMeans(const std::vector<EndpointSummary>& all, bool classification) {
  TaskMeans m;
  for (const EndpointSummary& s : all) m.targets += s.target.classification == classification ? 1 : 0;
  for (const EndpointSummary& s : all) {
    if (s.target.classification != classification) continue;
    const double w = 1.0 / m.targets;
    addScaled(m.ensembleRegression, s.ensembleRegression, w);
    addScaled(m.singleRegression, s.singleRegression, w);
    addScaled(m.ensembleClassification, s.ensembleClassification, w);
    addScaled(m.singleClassification, s.singleClassification, w);
  }
  return m;
}

std::string regressionRow(const std::string& name, const char* kind, int n, const RegressionScores& r) {
  return formattedLine("  %-24s %-9s %7s %8s %8s %8s %8s", name.c_str(), kind, n < 0 ? "" : std::to_string(n).c_str(), f3(r.rmse).c_str(), f3(r.mae).c_str(),
              f3(r.r2).c_str(), f3(r.spearman).c_str());
}

std::string classificationRow(const std::string& name, const char* kind, int n, const ClassificationScores& c) {
  return formattedLine("  %-24s %-9s %7s %8s %8s %8s %8s %8s", name.c_str(), kind, n < 0 ? "" : std::to_string(n).c_str(), f3(c.auroc).c_str(), f3(c.auprc).c_str(),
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
  std::string t = "\nScores per target, pooled over the test folds (ensemble: the mean prediction over a fold's models;\n"
                  "single: the mean over the models of each model's pooled score; R² = 1 - SSres/SStot):\n";
  const bool classification = taskMeans(all, true).targets > 0;
  if (taskMeans(all, false).targets > 0)
    t += formattedLine("  %-24s %-9s %7s %8s %8s %8s %8s", "target", "", "n", "RMSE", "MAE", "R²", "Spearman") +
         taskRows(all, false, &EndpointSummary::ensembleRegression, &EndpointSummary::singleRegression,
                  &TaskMeans::ensembleRegression, &TaskMeans::singleRegression, regressionRow);
  if (classification) {
    t += formattedLine("  %-24s %-9s %7s %8s %8s %8s %8s %8s", "target", "", "n", "AUROC", "AUPRC", "accuracy", "MCC", "Brier") +
         taskRows(all, true, &EndpointSummary::ensembleClassification, &EndpointSummary::singleClassification,
                  &TaskMeans::ensembleClassification, &TaskMeans::singleClassification, classificationRow);
    t += "AUPRC is the average precision (precision summed over the recall steps); accuracy and MCC at 0.5.\n";
    t += "\nCalibration of the ensemble's probabilities (ECE: " + std::to_string(kReliabilityBins) +
         " equal-width bins, weighted by their molecules),\nbefore and after Platt scaling fitted on each fold's validation molecules:\n";
    t += formattedLine("  %-24s %7s %10s %10s %14s %14s", "target", "n", "Brier", "ECE", "Brier after", "ECE after");
    for (const EndpointSummary& s : all)
      if (s.target.classification)
        t += formattedLine("  %-24s %7d %10s %10s %14s %14s", s.target.name.c_str(), s.n, f3(s.uncalibratedBrier).c_str(),
                  f3(s.ece).c_str(), f3(s.calibratedBrier).c_str(), f3(s.calibratedEce).c_str());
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
      if (!s.calibratedReliability.empty()) j.key("brier_calibrated").value(s.calibratedBrier).key("ece_calibrated").value(s.calibratedEce);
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
        j.beginObject().key("low").value(b.low).key("high").value(b.high).key("n").value(b.n)
            .key(s.target.classification ? "auroc" : "rmse").value(b.score).end();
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
  std::string t = "target,bin_low,bin_high,n,mean_probability,observed_rate,calibrated_n,calibrated_mean_probability,"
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
        t += "," + std::to_string(c.n) + "," + (c.n ? number(c.meanProbability) + "," + number(c.observedRate) : std::string(","));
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
