#pragma once
// Splits the output network's first output over its inputs by integrated
// gradients along the straight line from a baseline input to the molecule's:
// each input gets (x_i - x'_i) times the path integral of the output's gradient
// G_i. The descriptor part of the input is the sum of the root states and its
// baseline is zero, so its share splits exactly over the roots: root r gets
// sum_j s_rj G_j. All terms add up to output(x) - output(x'), up to the error of
// the quadrature (composite Gauss-Legendre, which converges fast on this
// smooth path).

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

  // Scratch for a network of onn's shape (a two-layer tanh network whose first
  // inputs are attributeWidth attributes, then the descriptor).
  explicit OutputSplitter(const NNt& onn, int panels = kDefaultPanels);

  // attributes, baselineAttributes: onn.attributeWidth values each; rootStates:
  // numRoots rows of the descriptor's width, one per root.
  void split(const NNt& onn, const double* attributes, const double* baselineAttributes,
             const double* rootStates, int numRoots, OutputSplit& out);

  // The network's first output at a flat input (attributes, then descriptor);
  // keeps the hidden outputs for addGradient.
  double outputAt(const NNt& onn, const double* input);

 private:
  // Adds weight * d(output)/d(input) at `input` to gradient.
  void addGradient(const NNt& onn, const double* input, double weight, double* gradient);

  int panels_;
  std::vector<double> nodes_, weights_;  // on [0, 1], panel by panel
  std::vector<double> point_, hidden_, integral_, difference_;
};
