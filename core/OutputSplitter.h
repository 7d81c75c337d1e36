#pragma once
// Splits one output of the output network (the first unless asked) over its inputs by integrated
// gradients along the straight line from a baseline input to the molecule's:
// each input gets (x_i - x'_i) times the path integral of the output's gradient
// G_i. The descriptor part of the input is the sum of the root states and its
// baseline is zero, so its share splits exactly over the roots: root r gets
// sum_j s_rj G_j. All terms add up to output(x) - output(x'), up to the error of
// the quadrature: composite Gauss-Legendre, which converges geometrically on
// this smooth path; a split whose gap is above the tolerance is done again
// with twice the panels, up to kMaxPanels.

#include <vector>

#include "NNt.h"

struct OutputSplit {
  double output = 0.0;    // at the molecule's input (the network's own scale)
  double baseline = 0.0;  // at the baseline input
  std::vector<double> attributes;  // per attribute input (logP), its term
  std::vector<double> roots;       // per root, its term
  // output - baseline - (sum of all terms): what the quadrature leaves over.
  double gap() const;
};

class OutputSplitter {
 public:
  static constexpr int kNodesPerPanel = 8;
  static constexpr int kDefaultPanels = 32;
  static constexpr int kMaxPanels = 1024;
  // Largest |gap| accepted, relative to max(1, |output - baseline|); below 0:
  // the first panel count is kept whatever the gap.
  static constexpr double kDefaultTolerance = 1e-13;

  // Scratch for a network of onn's shape (a two-layer network, tanh hidden
  // units and a tanh or identity output, whose first inputs are attributeWidth
  // attributes, then the descriptor).
  explicit OutputSplitter(const NNt& onn, int panels = kDefaultPanels, double tolerance = kDefaultTolerance);

  // attributes, baselineAttributes: onn.attributeWidth values each; rootStates:
  // numRoots rows of the descriptor's width, one per root. `output`: which of
  // the network's outputs (one per target); an identity output unit (a
  // classification model's logit) is split as it is, before any sigmoid.
  void split(const NNt& onn, const double* attributes, const double* baselineAttributes,
             const double* rootStates, int numRoots, OutputSplit& out, int output = 0);

  // The network's output `output` at a flat input (attributes, then descriptor).
  double outputAt(const NNt& onn, const double* input, int output = 0);

 private:
  // An identity output unit (the linearOutput extension) instead of tanh.
  static bool linearOutput(const NNt& onn);
  // The terms from the path integral with rule number `level` (panels_ << level).
  void integrate(const NNt& onn, const double* baselineAttributes, int numRoots, const double* rootStates,
                 std::size_t level, int output, OutputSplit& out);

  int panels_;
  double tolerance_;
  // Per panel count tried (panels_ << level): nodes and weights on [0, 1].
  std::vector<std::vector<double>> nodes_, weights_;
  std::vector<double> point_, hidden_, integral_, difference_;
  std::vector<double> start_, slope_, unitIntegral_;  // per hidden unit, along the path
};
