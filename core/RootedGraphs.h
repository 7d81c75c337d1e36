#pragma once
// Every molecule's orientation towards each of its atoms, kept for a whole run in
// a few flat arrays. A molecule's "cells" are its distinct rooted sub-graphs: the
// sub-graph below node v under root r is determined by v's attributes (its
// element, and with the extended inputs its atom inputs and the bond to its
// parent) and by its ordered child list (each child's cell and bond type), so (root, node) pairs
// that agree on these are one cell and are evaluated once. Cells are numbered
// children first, so a pass in cell order sees every child before its parents.
// Each molecule's cells are also kept by level (one more than the highest
// child's), so a forward pass finds the cells it may evaluate together without
// working them out again.

#include <cstddef>
#include <limits>
#include <vector>

class Molecule;

class RootedGraphs {
 public:
  // What a cell's inputs hold beyond the element; all off gives the original
  // model's cells.
  struct Inputs {
    int vocabularySize = 0;          // width of the element group; the groups below follow it
    bool atomInputs = false;         // the AtomFeatures groups
    bool parentBond = false;         // the bond to the parent: none (root), 1, 2, 3, other
    bool unorderedChildren = false;  // cells that differ only in their children's order are one
  };
  static constexpr int parentBondWidth = 5;
  // Index of a bond type in the parent-bond group (0 for none).
  static int bondKind(int bondType) { return bondType <= 0 ? 0 : (bondType <= 3 ? bondType : 4); }

  // One molecule's cells. Child lists of cell u are childCell/childBond
  // [childStart[u], childStart[u+1]), in the order the model fills its child slots.
  struct View {
    int numRoots = 0;
    int numCells = 0;
    int attributesPerCell = 1;
    const int* rootCell = nullptr;   // per root: the cell of the root itself
    // Per cell, attributesPerCell positions in the network's input, -1 for
    // none: the element's vocabulary index, then one per further group.
    const int* attribute = nullptr;
    const int* childStart = nullptr;
    const int* childCell = nullptr;
    const int* childBond = nullptr;
    // The cells by level, each level's in cell order: level l's are
    // levelOrder[levelStart[l]] .. levelOrder[levelStart[l + 1] - 1].
    int numLevels = 0;
    const int* levelOrder = nullptr;
    const int* levelStart = nullptr;
  };

  // attributeOfCode[code]: vocabulary index of atom code `code`, -1 when the
  // element is not in the vocabulary; codes beyond the table use `otherCodes`.
  // Orients each molecule one root at a time (Graph::orient); the graph's own
  // tables are neither built nor touched. A molecule with more than cellLimit
  // cells is refused (Fatal naming it) before its store grows past the limit.
  RootedGraphs(Molecule* const* molecules, int count, const std::vector<int>& attributeOfCode,
               int otherCodes, const Inputs& inputs, int cellLimit = std::numeric_limits<int>::max());
  RootedGraphs(Molecule* const* molecules, int count, const std::vector<int>& attributeOfCode,
               int otherCodes);

  int size() const { return static_cast<int>(rootBase_.size()) - 1; }
  View molecule(int m) const;
  // The largest cell count and child-entry count of one molecule.
  int maxCells() const { return maxCells_; }
  int maxChildEntries() const { return maxChildEntries_; }
  // Totals over all molecules: (root, reachable node) pairs, and the visits a
  // per-path evaluation makes (one per path from a root), cells and child entries.
  double pairs() const { return pairs_; }
  double visits() const { return visits_; }
  double cells() const { return static_cast<double>(attribute_.size()) / attributesPerCell_; }
  double childEntries() const { return static_cast<double>(childCell_.size()); }
  // Bytes held by the arrays.
  std::size_t bytes() const;

 private:
  // Appends the level order of the cells just stored for one molecule.
  void addLevels(int firstCell, int cells, std::vector<int>& level);

  std::vector<int> rootBase_, cellBase_, childBase_, levelBase_;  // per molecule, count + 1 entries
  std::vector<int> rootCell_, attribute_, childStart_, childCell_, childBond_, levelOrder_, levelStart_;
  int maxCells_ = 0, maxChildEntries_ = 0, attributesPerCell_ = 1;
  double pairs_ = 0, visits_ = 0;
};
