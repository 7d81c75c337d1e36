// Node records and the per-visit forward and backward passes over rooted graphs.
// This is the reference evaluation: a node reached along several paths is
// evaluated once per path, exactly as the model defines it.
#include <algorithm>

#include "FastPath.h"
#include "Tarnel.h"

void Tarnel::initNodeIO(Molecule* molecule, NodeIOTable& table) {
  const Graph& graph = *molecule->graph;
  const int N = graph.numNodes;
  table.clear();
  if (N < 1) return;
  const int n = MNN->nOutputs;
  table.resize(static_cast<size_t>(N));
  for (int r = 0; r < N; ++r) {
    NodeIORow& row = table[r];
    row.reserve(static_cast<size_t>(N));
    for (int v = 0; v < N; ++v) {
      row.push_back(std::make_unique<NodeIO>(ATOM_NUMBER, MAX_CHILDREN * (n + 1), n));
      row.back()->categoricalInit(Molecule::unTranslateU(graph.nodes[v]->atomCode), totalAtoms);
    }
  }
}

// Recurses into the first c children of v, then runs MNN on v itself. The returned pointer is
// MNN's own output buffer, so the caller must copy it before another evaluation.
const double* Tarnel::compute(int v, NodeIORow& row, const ChildLists& childLists,
                              const std::vector<int>& childCounts, int c,
                              const BondMatrix& bondTypes) {
  const int n = MNN->nOutputs;
  NodeIO& R = *row[v];
  for (int i = 0; i < c; ++i) {
    const int w = childLists[v][i];
    const double* childOut = compute(w, row, childLists, childCounts, childCounts[w], bondTypes);
    std::copy(childOut, childOut + n, row[w]->output.begin());
    // Each child slot is n + 1 wide. With n = 3, child 2 puts its outputs at 8 to 10 and its bond
    // type at 11.
    std::copy(row[w]->output.begin(), row[w]->output.end(),
              R.contextualInput.begin() + i * (n + 1));
    R.contextualInput[i * (n + 1) + n] = static_cast<double>(bondTypes[v][w]);
  }
  MNN->forward(R.attributeInput.data(), R.contextualInput.data());
  const double* out = MNN->upper->output.data();
  std::copy(out, out + n, R.output.begin());
  return out;
}

void Tarnel::forwardMNN(Molecule* molecule, NodeIOTable& table, double* sum) {
  const Graph& graph = *molecule->graph;
  const int N = graph.numNodes;
  const int n = MNN->nOutputs;
  for (int r = 0; r < N; ++r) {
    // Nodes with fewer than MAX_CHILDREN children leave slots unwritten, and these must read as
    // zero.
    for (auto& record : table[r]) std::fill(record->contextualInput.begin(), record->contextualInput.end(), 0.0);
    const double* out = compute(r, table[r], graph.children[r], graph.num_children[r],
                                graph.num_children[r][r], molecule->bondTypes);
    // Adds to what sum already holds, so the caller passes it in zeroed.
    for (int k = 0; k < n; ++k) sum[k] += out[k];
  }
}

double Tarnel::forward(Molecule* molecule, const double* onnAttributes, double* descriptors) {
  if (fastPath) {
    const int m = fastPath->indexOf(molecule);
    if (m >= 0) return fastPath->forward(view(), m, onnAttributes, descriptors);
  }
  refuseReferencePath();
  Graph& graph = *molecule->graph;
  graph.orderGraph();
  graph.loadNeighbours();
  const int n = MNN->nOutputs;
  std::vector<double> sum(static_cast<size_t>(n), 0.0);
  NodeIOTable table;
  initNodeIO(molecule, table);
  forwardMNN(molecule, table, sum.data());
  ONN->forward(onnAttributes, sum.data());
  if (descriptors != nullptr) std::copy(sum.begin(), sum.end(), descriptors);
  table.clear();
  graph.unloadGraph();
  return ONN->upper->output[0];
}

void Tarnel::computeBack(int v, NodeIORow& row, const double* delta, const ChildLists& childLists,
                         const std::vector<int>& childCounts, int c) {
  const int n = MNN->nOutputs;
  const NodeIO& R = *row[v];
  // Later visits have overwritten the network's activations: restore this node's.
  MNN->forward(R.attributeInput.data(), R.contextualInput.data());
  MNN->backward(delta, 1.0);
  MNN->gradient(R.attributeInput.data(), R.contextualInput.data(), delta);
  if (c == 0) return;
  // Copy every child's error before recursing: each recursive call overwrites inputDelta.
  std::vector<double> childErrors(static_cast<size_t>(MAX_CHILDREN * (n + 1)), 0.0);
  for (int i = 0; i < c; ++i) {
    for (int j = 0; j < n; ++j) {
      // Attribute inputs come first: with ATOM_NUMBER = 5 and n = 3, child 1 starts at 5 + 4 = 9.
      // The bond entry of each slot is left out, as no node produced it.
      childErrors[i * (n + 1) + j] = MNN->inputDelta[ATOM_NUMBER + i * (n + 1) + j];
    }
  }
  std::vector<double> d(static_cast<size_t>(n));
  for (int i = 0; i < c; ++i) {
    std::copy(childErrors.begin() + i * (n + 1), childErrors.begin() + i * (n + 1) + n, d.begin());
    const int w = childLists[v][i];
    computeBack(w, row, d.data(), childLists, childCounts, childCounts[w]);
  }
}

void Tarnel::backwardMNN(Molecule* molecule, NodeIOTable& table) {
  const Graph& graph = *molecule->graph;
  const int n = MNN->nOutputs;
  std::vector<double> delta(ONN->inputDelta.begin() + ONN->attributeWidth,
                            ONN->inputDelta.begin() + ONN->attributeWidth + n);
  for (int r = 0; r < graph.numNodes; ++r) {
    computeBack(r, table[r], delta.data(), graph.children[r], graph.num_children[r],
                graph.num_children[r][r]);
  }
}
