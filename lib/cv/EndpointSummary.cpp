#include "EndpointSummary.h"

#include <cmath>

#include "SimilarityBins.h"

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

TaskMeans taskMeans(const std::vector<EndpointSummary>& all, bool classification) {
  TaskMeans m;
  m.ensembleRegression = m.singleRegression = zeroRegression();
  m.ensembleClassification = m.singleClassification = zeroClassification();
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

}  // namespace tarnel
