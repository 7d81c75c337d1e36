#pragma once
// The model's passes over a molecule's cells (RootedGraphs): each distinct rooted
// sub-graph is evaluated once per pass, children first; the backward pass adds up
// each cell's error from all its parents and roots and propagates it once, from
// the activations the forward pass kept. The one-hot element costs one weight per
// hidden unit, and only the filled child slots are multiplied.
//
// Every sum adds the same non-zero terms in the same order as the dense per-visit
// evaluation (bias, element weight, then the filled child slots in slot order), so
// outputs are bit-identical to it; gradients are equal up to the order in which
// the per-path contributions are added. The extended inputs (several one-hot
// attributes per cell, children summed per bond type) have passes of their own,
// which the reference does not implement.

#include <cstddef>
#include <vector>

#include "NNt.h"
#include "OutputLoss.h"
#include "RootedGraphs.h"

class FastEval {
 public:
  // Arithmetic of one pass, for cost models.
  struct Work {
    double multiplyAdds = 0;
    double tanhs = 0;
  };

  // Children summed per bond type: single, double, triple, any other.
  static constexpr int bondBlocks = 4;
  static int bondBlock(int bondType) { return bondType >= 1 && bondType <= 3 ? bondType - 1 : 3; }

  // Scratch for molecules of up to maxCells cells, for a per-atom network of
  // this shape (hidden units, outputs and input width are checked on use).
  // childSums: the network's contextual input is one block per bond type (the
  // sum of the children's outputs reaching the cell by that bond, then their
  // count) instead of one ordered slot per child (its outputs, then its bond type).
  FastEval(const NNt& mnn, int maxCells, bool childSums = false);

  // Per-atom network over all cells; adds every root's output to sum (root order).
  void forwardMNN(const NNt& mnn, const RootedGraphs::View& g, double* sum);
  // Back-propagates rootDelta (the error at each root's output) through the cells
  // of the last forwardMNN, accumulating mnn's gradients.
  void backwardMNN(NNt& mnn, const RootedGraphs::View& g, const double* rootDelta);
  // Root r's output state (the network's outputs with atom r as root) from the
  // last forwardMNN or forward on g; valid until the next pass.
  const double* rootOutput(const RootedGraphs::View& g, int r) const {
    return cellOut_.data() + static_cast<std::size_t>(g.rootCell[r]) * outputs_;
  }

  // The model output (ONN's first output); descriptors, if given, get the root sum.
  double forward(const NNt& mnn, NNt& onn, const RootedGraphs::View& g, const double* onnAttributes,
                 double* descriptors);
  // The same output for networks that do not change meanwhile (prediction):
  // prepare(mnn) transposes its weights once, then forwardPrepared evaluates
  // any number of molecules with them (the same arithmetic, so the same bits).
  void prepare(const NNt& mnn);
  double forwardPrepared(const NNt& mnn, NNt& onn, const RootedGraphs::View& g, const double* onnAttributes);
  // One training step: forward, ONN and MNN gradients accumulated against the
  // labels (one per ONN output, NaN for missing) under the loss, no update.
  // onnAttributes[0] is set to logP. Returns ONN's first output.
  double trainStep(NNt& mnn, NNt& onn, const RootedGraphs::View& g, const OutputLoss& loss,
                   const double* labels, double logP, int properties, double* onnAttributes);

  // Multiply-adds and tanh evaluations of forwardMNN and of backwardMNN on g
  // (childSums: as the evaluator built with it).
  static Work forwardWork(const RootedGraphs::View& g, int hidden, int outputs, bool childSums = false);
  static Work backwardWork(const RootedGraphs::View& g, int hidden, int outputs, bool childSums = false);

 private:
  void checkShape(const NNt& mnn, const RootedGraphs::View& g) const;
  void transposeWeights(const NNt& mnn);
  // The per-atom network's pass with the weights as transposed.
  void evaluate(const NNt& mnn, const RootedGraphs::View& g, double* sum);
  // The passes, with the hidden and output counts fixed at compile time (0: as built).
  template <int HiddenT, int OutputsT>
  void forwardCells(const NNt& mnn, const RootedGraphs::View& g, double* sum);
  template <int HiddenT, int OutputsT>
  void backwardCells(NNt& mnn, const RootedGraphs::View& g, const double* rootDelta);
  // Child outputs and bond types of cell u into context_, in slot order; answers its length.
  int gatherContext(const RootedGraphs::View& g, int u);
  // The passes of the extended inputs (several attributes per cell, or children
  // summed per bond type).
  template <int HiddenT, int OutputsT>
  void forwardCellsExtended(const NNt& mnn, const RootedGraphs::View& g, double* sum);
  template <int HiddenT, int OutputsT>
  void backwardCellsExtended(NNt& mnn, const RootedGraphs::View& g, const double* rootDelta);
  // Cell u's contextual blocks (n + 1 inputs each) into context_, their indices
  // ascending into blocks_; answers how many there are.
  int gatherBlocks(const RootedGraphs::View& g, int u);
  bool extended(const RootedGraphs::View& g) const { return childSums_ || g.attributesPerCell != 1; }

  int hidden_, outputs_, inputWidth_, attributeWidth_, maxCells_;
  bool childSums_;
  std::vector<int> blocks_;
  std::vector<double> hiddenOut_;  // per cell: hidden outputs
  std::vector<double> cellOut_;    // per cell: network outputs
  std::vector<double> cellError_;  // per cell: error at its outputs
  std::vector<double> context_, net_, outputError_, hiddenError_, sum_, childError_;
  std::vector<double> onnError_;  // error at the output network's outputs
  // Transposed weights: contextWeights_[t*hidden + k] (hidden layer, contextual
  // input t), upperWeights_[k*outputs + j] (output layer).
  std::vector<double> contextWeights_, upperWeights_;
  std::vector<double> attributeWeights_;  // [a*hidden + k]: the hidden layer's one-hot inputs
  const NNt* prepared_ = nullptr;  // the network whose weights those are, after prepare()
};
