#pragma once
// Calibration of predicted probabilities on molecules that did not train the
// model: Platt scaling, p' = sigmoid(a * logit(p) + b), fitted by Newton's
// method on the cross-entropy with Platt's smoothed targets (so a perfectly
// separated calibration set does not drive a to infinity). Two numbers, which
// keeps it stable on the few hundred molecules a validation share holds and
// keeps the ranking (AUROC) of the probabilities unchanged.

#include <vector>

namespace tarnel {

struct PlattScaling {
  double a = 1.0, b = 0.0;  // the identity
  static PlattScaling fit(const std::vector<double>& labels, const std::vector<double>& probability);
  double apply(double probability) const;
};

// `probability` after Platt scaling fitted on the calibration molecules'
// labels (NaN left out) and probabilities.
std::vector<double> plattRecalibrated(const std::vector<double>& calibrationLabels,
                                      const std::vector<double>& calibrationProbability,
                                      const std::vector<double>& probability);

// The reliability diagram's bins (equal widths over [0, 1]) and the expected
// calibration error: the bins' |mean probability - observed rate| weighted by
// their share of the molecules. NaN labels are left out.
struct ReliabilityBin {
  int n = 0;
  double meanProbability = 0, observedRate = 0;
};
std::vector<ReliabilityBin> reliabilityBins(const std::vector<double>& labels,
                                            const std::vector<double>& probability, int bins);
double expectedCalibrationError(const std::vector<double>& labels,
                                const std::vector<double>& probability, int bins = 10);

}  // namespace tarnel
