#pragma once
// The fast evaluation of the molecule lists a Tarnel loop works on: their
// orientations, built once when the loop starts, and the evaluator. While a
// FastScope (Tarnel.h) is open, Tarnel::forward and Tarnel::trainStep evaluate
// the scope's molecules through it; any other molecule takes the per-visit
// reference path. It sees the model only through a ModelView.

#include <initializer_list>
#include <unordered_map>
#include <vector>

#include "FastEval.h"
#include "ModelView.h"
#include "Molecule.h"
#include "RootedGraphs.h"

class FastPath {
 public:
  FastPath(const ModelView& model, std::initializer_list<MoleculeList> lists);

  // Position of the molecule in the store, -1 if it is not one of the lists.
  int indexOf(const Molecule* molecule) const;
  double forward(const ModelView& model, int m, const double* onnAttributes, double* descriptors);
  // forward's outputs of molecules first .. first + count - 1 into outputs, the
  // network's weights made ready once for all of them (they must not change
  // meanwhile); molecule first + i's ONN attribute input (Tarnel::onnInputs)
  // is the model's onnInputWidth() values from attributes[i * width] on.
  // With `width` above 1, molecule first + i's first `width` outputs (one per
  // target) go to outputs[i * width] on. With `descriptors`, molecule
  // first + i's learned descriptor (the sum of its root states, the MNN's
  // output count of values) goes to descriptors[i * that count] on.
  void forwardBatch(const ModelView& model, int first, int count, const double* attributes, double* outputs,
                    int width = 1, double* descriptors = nullptr);
  // Root r's output state of molecule m from the last forward of m.
  const double* rootOutput(int m, int r) const { return eval_.rootOutput(graphs_.molecule(m), r); }
  // One training step on molecule m against its labels (one per output, NaN
  // for missing); onnAttributes[0] is set to its logP.
  double trainStep(const ModelView& model, int m, const double* labels, double logP, double* onnAttributes);

  const RootedGraphs& graphs() const { return graphs_; }

  // The vocabulary index of every atom code, as the reference encodes a node:
  // the first vocabulary entry equal to the code's symbol, -1 for none.
  static std::vector<int> attributeTable(const ModelView& model);
  static int otherCodesAttribute(const ModelView& model);
  // The most cells one molecule may have: its store and the evaluator's scratch
  // for them (hidden outputs, outputs and their errors) stay within 1 GB.
  static int cellLimit(const ModelView& model);
  static constexpr std::size_t moleculeBudget = std::size_t(1) << 30;

 private:
  static std::vector<Molecule*> concatenate(std::initializer_list<MoleculeList> lists);

  std::vector<Molecule*> molecules_;
  RootedGraphs graphs_;
  std::unordered_map<const Molecule*, int> index_;
  FastEval eval_;
};
