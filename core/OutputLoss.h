#pragma once
// The loss at the output network's outputs, one output per target: half the
// squared error for a regression target, the cross-entropy of the sigmoid of
// the output for a classification target (labels 0 and 1). A missing label
// (NaN) adds nothing to the loss or to the error.

#include <vector>

class OutputLoss {
 public:
  explicit OutputLoss(int targets = 1, bool classification = false);

  int targets() const { return targets_; }
  bool classification() const { return classification_; }

  // Per target the weights of class 0 and class 1 (all 1 unless set).
  void setClassWeights(std::vector<double> weightOfZero, std::vector<double> weightOfOne);
  double classWeight(int k, double label) const;
  // Weights that give each target's rarer class as much weight in total as
  // the other: the count of the common class over the count of the rare one.
  // labels: n rows of `targets` values (NaN for missing).
  void balanceClasses(const std::vector<double>& labels, int n);

  // Per target the logit of its weighted share of class 1 among the labels
  // (0 for a target without both classes): the output that scores the labels
  // best before anything is learnt. labels as for balanceClasses.
  std::vector<double> baseLogits(const std::vector<double>& labels, int n) const;

  // error[k]: the derivative of the molecule's loss by output k; 0 where the
  // label is missing.
  void outputError(const double* outputs, const double* labels, double* error) const;
  // The molecule's loss, summed over its labelled targets.
  double loss(const double* outputs, const double* labels) const;

  static double sigmoid(double x);

 private:
  int targets_;
  bool classification_;
  std::vector<double> weightOfZero_, weightOfOne_;
};
