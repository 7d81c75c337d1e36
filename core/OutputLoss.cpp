/*
 * Scores one row of outputs against its labels and gives the error to propagate back, by squared
 * difference or, for classification, by weighted cross-entropy on outputs taken before the
 * sigmoid. A NaN label counts as missing and adds neither cost nor error. Class weights start at 1
 * and are shared by the cost, the error and baseLogits, so they are set before those are used.
 */
#include "OutputLoss.h"

#include <cmath>
#include <utility>


OutputLoss::OutputLoss(int targets, bool classification)
    : targets_(targets),
      classification_(classification),
      weightOfZero_(static_cast<std::size_t>(targets), 1.0),
      weightOfOne_(static_cast<std::size_t>(targets), 1.0) {}

// Each vector needs an entry per target, as classWeight indexes them unchecked.
void OutputLoss::setClassWeights(std::vector<double> weightOfZero, std::vector<double> weightOfOne) {
  weightOfZero_ = std::move(weightOfZero);
  weightOfOne_ = std::move(weightOfOne);
}

double OutputLoss::classWeight(int k, double label) const {
  return label == 1.0 ? weightOfOne_[static_cast<std::size_t>(k)] : weightOfZero_[static_cast<std::size_t>(k)];
}

void OutputLoss::balanceClasses(const std::vector<double>& labels, int n) {
  for (int k = 0; k < targets_; ++k) {
    double zeros = 0, ones = 0;
    for (int i = 0; i < n; ++i) {
      // Labels lie row by row: with 3 targets, target 1 of molecule 2 is at index 7. NaN matches
      // neither test.
      const double t = labels[static_cast<std::size_t>(i) * targets_ + k];
      if (t == 0.0) zeros += 1;
      if (t == 1.0) ones += 1;
    }
    // A class no training molecule has cannot be weighted up.
    if (zeros == 0 || ones == 0) continue;
    // With 90 zeros and 30 ones, a one weighs 3 and a zero 1, so both classes total 90.
    weightOfZero_[k] = zeros < ones ? ones / zeros : 1.0;
    weightOfOne_[k] = ones < zeros ? zeros / ones : 1.0;
  }
}

std::vector<double> OutputLoss::baseLogits(const std::vector<double>& labels, int n) const {
  std::vector<double> logits(static_cast<std::size_t>(targets_), 0.0);
  for (int k = 0; k < targets_; ++k) {
    double zeros = 0, ones = 0;
    for (int i = 0; i < n; ++i) {
      const double t = labels[static_cast<std::size_t>(i) * targets_ + k];
      if (t == 0.0) zeros += classWeight(k, 0.0);
      if (t == 1.0) ones += classWeight(k, 1.0);
    }
    // Log-odds of the weighted counts: 10 ones and 30 zeros at weight 1 give about -1.10, and
    // balanced classes give 0. A target lacking one class stays at 0.
    if (zeros > 0 && ones > 0) logits[k] = std::log(ones / zeros);
  }
  return logits;
}

double OutputLoss::sigmoid(double x) {
  // Both branches stay within range for any finite x.
  if (x >= 0) return 1.0 / (1.0 + std::exp(-x));
  const double e = std::exp(x);
  return e / (1.0 + e);
}

void OutputLoss::outputError(const double* outputs, const double* labels, double* error) const {
  for (int k = 0; k < targets_; ++k) {
    const double t = labels[k];
    if (std::isnan(t)) {
      error[k] = 0.0;
    } else if (classification_) {
      // This is the derivative of the cost in loss with respect to the raw output, so the two must
      // change together.
      error[k] = classWeight(k, t) * (sigmoid(outputs[k]) - t);
    } else {
      error[k] = outputs[k] - t;
    }
  }
}

double OutputLoss::loss(const double* outputs, const double* labels) const {
  double total = 0.0;
  for (int k = 0; k < targets_; ++k) {
    const double t = labels[k], y = outputs[k];
    if (std::isnan(t)) continue;
    if (classification_) {
      // -log sigmoid(y) = log(1 + e^-y), written so that it does not overflow.
      const double softplusMinus = std::fmax(-y, 0.0) + std::log1p(std::exp(-std::fabs(y)));
      // Uses log(1 + e^y) = log(1 + e^-y) + y. For y = 2 a label of 1 costs about 0.127 and a
      // label of 0 about 2.127, before weighting.
      const double softplusPlus = softplusMinus + y;
      total += classWeight(k, t) * (t * softplusMinus + (1.0 - t) * softplusPlus);
    } else {
      // The half makes the derivative y - t, as outputError has it.
      total += 0.5 * (y - t) * (y - t);
    }
  }
  return total;
}
