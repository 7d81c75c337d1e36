#pragma once
// The model's passes over a molecule's cells (RootedGraphs): each distinct rooted
// sub-graph is evaluated once per pass, children first; the backward pass adds up
// each cell's error from all its parents and roots and propagates it once, from
// the activations the forward pass kept. The one-hot element costs one weight per
// hidden unit, and only the filled child slots are multiplied.
//
// The forward pass runs level by level (RootedGraphs keeps each molecule's cells
// by level): a cell's level is one more than its highest child's, so the cells
// of one level do not depend on each other. Their
// hidden sums go into one array, one tanh call covers them all, the output
// layer multiplies its weights into several cells at once, and one more tanh
// call finishes them: long runs of independent arithmetic rather than one
// cell's chain of sums, tanh, sums and tanh at a time.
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
  // With `descriptors`, the sum of the root states goes there too.
  double forwardPrepared(const NNt& mnn, NNt& onn, const RootedGraphs::View& g, const double* onnAttributes,
                         double* descriptors = nullptr);
  // One training step: forward, ONN and MNN gradients accumulated against the
  // labels (one per ONN output, NaN for missing) under the loss, no update.
  // With `properties` 1, onnAttributes[0] is set to logP; the rest of the
  // attribute input is the caller's. Returns ONN's first output.
  double trainStep(NNt& mnn, NNt& onn, const RootedGraphs::View& g, const OutputLoss& loss,
                   const double* labels, double logP, int properties, double* onnAttributes);

  // Multiply-adds and tanh evaluations of forwardMNN and of backwardMNN on g
  // (childSums: as the evaluator built with it).
  static Work forwardWork(const RootedGraphs::View& g, int hidden, int outputs, bool childSums = false);
  static Work backwardWork(const RootedGraphs::View& g, int hidden, int outputs, bool childSums = false);

  // The code that runs the passes, for tests and benchmarks; every choice
  // gives the same bits.
  struct Builds {
    int widest = 512;         // the widest build that runs: 512 AVX-512, 256 AVX2, 0 portable
    bool fixedSizes = true;   // passes of fixed length for the common network sizes
    int levelRun = maxLevelRun;  // cells of one level evaluated together, 1 .. maxLevelRun
    bool storedLevels = true;    // the level order RootedGraphs keeps; false: sorted again in each pass
  };
  static constexpr int maxLevelRun = 32;
  static void choose(const Builds& builds);

 private:
  void checkShape(const NNt& mnn, const RootedGraphs::View& g) const;
  // Hidden units rounded up to whole vectors of four.
  static constexpr int padded(int units) { return (units + 3) / 4 * 4; }
  // The widest build of the passes to run: 512, 256 or 0.
  static int build();
  // The passes as portable, AVX2 and AVX-512 code (the same arithmetic), and
  // the body they inline; Lanes: doubles per vector of hidden sums.
  void evaluatePortable(const NNt& mnn, const RootedGraphs::View& g, double* sum);
  void evaluateAvx2(const NNt& mnn, const RootedGraphs::View& g, double* sum);
  void evaluateAvx512(const NNt& mnn, const RootedGraphs::View& g, double* sum);
  template <int Lanes>
  [[gnu::always_inline]] void evaluateSizes(const NNt& mnn, const RootedGraphs::View& g, double* sum);
  void backwardPortable(NNt& mnn, const RootedGraphs::View& g, const double* rootDelta);
  void backwardAvx2(NNt& mnn, const RootedGraphs::View& g, const double* rootDelta);
  [[gnu::always_inline]] void backwardSizes(NNt& mnn, const RootedGraphs::View& g, const double* rootDelta);
  void transposeWeights(const NNt& mnn);
  // The per-atom network's pass with the weights as transposed.
  void evaluate(const NNt& mnn, const RootedGraphs::View& g, double* sum);
  // The passes, with the hidden and output counts fixed at compile time (0: as built).
  template <int HiddenT, int OutputsT>
  [[gnu::always_inline]] void forwardCells(const NNt& mnn, const RootedGraphs::View& g, double* sum);
  template <int HiddenT, int OutputsT>
  [[gnu::always_inline]] void backwardCells(NNt& mnn, const RootedGraphs::View& g, const double* rootDelta);
  // Child outputs and bond types of cell u into ctx, in slot order; answers its length.
  [[gnu::always_inline]] int gatherContext(const RootedGraphs::View& g, int u, double* ctx);
  // The passes of the extended inputs (several attributes per cell, or children
  // summed per bond type).
  template <int HiddenT, int OutputsT>
  [[gnu::always_inline]] void forwardCellsExtended(const NNt& mnn, const RootedGraphs::View& g, double* sum);
  template <int HV, int NV, int Lanes>
  [[gnu::always_inline]] void forwardCellsBlocked(const NNt& mnn, const RootedGraphs::View& g, double* sum);
  template <int HiddenT, int OutputsT>
  [[gnu::always_inline]] void backwardCellsExtended(NNt& mnn, const RootedGraphs::View& g, const double* rootDelta);
  // The cells of g by level into order_, levelStart_[l] .. levelStart_[l + 1]
  // being level l's, as RootedGraphs keeps them; answers the number of levels.
  // Only for comparison with the stored order (Builds::storedLevels false).
  int schedule(const RootedGraphs::View& g);
  // The forward pass over g's levels, a run of at most levelRun cells at a
  // time: hiddenSums(cells, count, net) writes the padded hidden sums of
  // count cells, outputSums(h, out, count) their output sums from their hidden
  // outputs (all arrays cell after cell).
  template <class HiddenSums, class OutputSums>
  [[gnu::always_inline]] void forwardLevels(const RootedGraphs::View& g, int Hp, int n, HiddenSums hiddenSums,
                                            OutputSums outputSums, double* sum);
  // Cell u's contextual blocks (n + 1 inputs each) into ctx, their indices
  // ascending into blocks; answers how many there are.
  [[gnu::always_inline]] int gatherBlocks(const RootedGraphs::View& g, int u, double* ctx, int* blocks);
  int gatherBlocks(const RootedGraphs::View& g, int u) { return gatherBlocks(g, u, context_.data(), blocks_.data()); }
  bool extended(const RootedGraphs::View& g) const { return childSums_ || g.attributesPerCell != 1; }

  int hidden_, paddedHidden_, outputs_, inputWidth_, attributeWidth_, maxCells_;
  bool childSums_;
  std::vector<int> blocks_;
  std::vector<int> level_, order_, levelStart_;  // schedule()'s, sized at its first use
  std::vector<double> runHidden_, runOut_;      // one run's sums, cell after cell
  std::vector<double> hiddenOut_;  // per cell: hidden outputs (padded)
  std::vector<double> cellOut_;    // per cell: network outputs
  std::vector<double> cellError_;  // per cell: error at its outputs
  std::vector<double> context_, net_, outputError_, hiddenError_, sum_, childError_;
  std::vector<double> onnError_;  // error at the output network's outputs
  // Transposed weights: contextWeights_[t*paddedHidden + k] (hidden layer,
  // contextual input t), upperWeights_[k*outputs + j] (output layer).
  std::vector<double> contextWeights_, upperWeights_;
  std::vector<double> bias_;  // the hidden layer's biases, padded with zeros
  std::vector<double> attributeWeights_;  // [a*paddedHidden + k]: the hidden layer's one-hot inputs
  const NNt* prepared_ = nullptr;  // the network whose weights those are, after prepare()
};
