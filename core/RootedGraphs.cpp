#include "RootedGraphs.h"

#include <algorithm>
#include <memory>
#include <utility>
#include <string>
#include <unordered_map>

#include "AtomFeatures.h"
#include "General.h"
#include "Graph.h"
#include "Molecule.h"

namespace {

// Cell key: the attributes, then (child cell, bond type) per child slot.
struct KeyHash {
  std::size_t operator()(const std::vector<int>& key) const {
    std::size_t h = 1469598103934665603ull;
    // The detour through unsigned keeps a negative entry such as -1 from being sign-extended. Keys
    // that collide are still told apart, because the map compares the full vectors.
    for (int k : key) h = (h ^ static_cast<std::size_t>(static_cast<unsigned>(k))) * 1099511628211ull;
    return h;
  }
};

}  // namespace

RootedGraphs::RootedGraphs(Molecule* const* molecules, int count,
                           const std::vector<int>& attributeOfCode, int otherCodes,
                           const Inputs& inputs, int cellLimit) {
  rootBase_.assign(1, 0);
  cellBase_.assign(1, 0);
  childBase_.assign(1, 0);
  levelBase_.assign(1, 0);
  const int featureOffset = inputs.vocabularySize;
  const int parentOffset = featureOffset + (inputs.atomInputs ? AtomFeatures::width : 0);
  attributesPerCell_ = 1 + (inputs.atomInputs ? AtomFeatures::groups : 0) + (inputs.parentBond ? 1 : 0);
  const int A = attributesPerCell_;
  // With the parent bond an input, a node is one cell per kind of bond that
  // leads to it from its parents.
  const int kinds = inputs.parentBond ? parentBondWidth : 1;
  const int groupStart[AtomFeatures::groups] = {
      0, AtomFeatures::degreeWidth, AtomFeatures::degreeWidth + AtomFeatures::hydrogenWidth,
      AtomFeatures::degreeWidth + AtomFeatures::hydrogenWidth + AtomFeatures::chargeWidth,
      AtomFeatures::degreeWidth + AtomFeatures::hydrogenWidth + AtomFeatures::chargeWidth +
          AtomFeatures::flagWidth};
  std::unordered_map<std::vector<int>, int, KeyHash> cellOfKey;
  std::vector<int> key, nodeKey, cellOfNode, paths, level;
  std::vector<std::pair<int, int>> childList;
  bool incoming[parentBondWidth];
  // One root at a time, so a molecule needs memory for its atoms and bonds only.
  Graph::Orientation orientation;
  for (int m = 0; m < count; ++m) {
    Molecule& molecule = *molecules[m];
    const Graph& graph = *molecule.graph;
    graph.checkComponents();
    std::unique_ptr<AtomFeatures> features;
    if (inputs.atomInputs) features = std::make_unique<AtomFeatures>(molecule);
    const int N = graph.numNodes;
    const int firstCell = static_cast<int>(attribute_.size()) / A;
    const int firstChild = static_cast<int>(childCell_.size());
    cellOfKey.clear();
    cellOfNode.assign(static_cast<std::size_t>(N) * kinds, -1);
    paths.assign(static_cast<std::size_t>(N), 0);
    for (int r = 0; r < N; ++r) {
      graph.orient(r, orientation);
      const std::vector<int>& order = orientation.order;
      for (const int v : order) {
        const int code = graph.nodes[v]->atomCode;
        const int a = code >= 0 && code < static_cast<int>(attributeOfCode.size())
                          ? attributeOfCode[code]
                          : otherCodes;
        const int c = orientation.children(v);
        const int* childOf = orientation.childList.data() + orientation.childStart[v];
        nodeKey.assign(1, a);
        if (features) {
          int index[AtomFeatures::groups];
          features->oneHot(v, index);
          for (int i = 0; i < AtomFeatures::groups; ++i) nodeKey.push_back(featureOffset + groupStart[i] + index[i]);
        }
        childList.clear();
        int visitCount = 1;
        for (int i = 0; i < c; ++i) {
          const int w = childOf[i];
          const int bond = molecule.bondTypes[v][w];
          childList.emplace_back(cellOfNode[static_cast<std::size_t>(w) * kinds + (kinds > 1 ? bondKind(bond) : 0)],
                                 bond);
          visitCount += paths[w];
        }
        paths[v] = visitCount;
        if (inputs.unorderedChildren) std::sort(childList.begin(), childList.end());
        std::fill(incoming, incoming + parentBondWidth, false);
        if (kinds == 1 || v == r) {
          incoming[0] = true;
        } else {
          for (int e = orientation.parentStart[v]; e < orientation.parentStart[v + 1]; ++e)
            incoming[bondKind(molecule.bondTypes[v][orientation.parentList[e]])] = true;
        }
        for (int kind = 0; kind < kinds; ++kind) {
          if (!incoming[kind]) continue;
          key = nodeKey;
          if (inputs.parentBond) key.push_back(parentOffset + kind);
          for (const auto& child : childList) {
            key.push_back(child.first);
            key.push_back(child.second);
          }
          int& cellOfThis = cellOfNode[static_cast<std::size_t>(v) * kinds + kind];
          const auto found = cellOfKey.find(key);
          if (found != cellOfKey.end()) {
            cellOfThis = found->second;
            continue;
          }
          const int cell = static_cast<int>(attribute_.size()) / A - firstCell;
          // Chains and trees have a few cells per atom; large rings of varied atoms
          // can approach one per (root, node) pair, the square of the atom count.
          if (cell >= cellLimit)
            fatal(molecule.where() + " (" + molecule.token.substr(0, 40) + ", " + std::to_string(N) +
                  " atoms): its orientations hold more than " + std::to_string(cellLimit) +
                  " distinct rooted sub-graphs, more than fit in 1 GB with this network\n");
          cellOfKey.emplace(key, cell);
          cellOfThis = cell;
          attribute_.insert(attribute_.end(), key.begin(), key.begin() + A);
          childStart_.push_back(static_cast<int>(childCell_.size()) - firstChild);
          for (const auto& child : childList) {
            childCell_.push_back(child.first);
            childBond_.push_back(child.second);
          }
        }
      }
      pairs_ += static_cast<double>(order.size());
      // A visit count past 2^53 is no longer exact; it only feeds reports.
      visits_ += static_cast<double>(paths[r]);
      rootCell_.push_back(cellOfNode[static_cast<std::size_t>(r) * kinds]);
    }
    const int cells = static_cast<int>(attribute_.size()) / A - firstCell;
    const int children = static_cast<int>(childCell_.size()) - firstChild;
    childStart_.push_back(children);
    maxCells_ = std::max(maxCells_, cells);
    maxChildEntries_ = std::max(maxChildEntries_, children);
    rootBase_.push_back(static_cast<int>(rootCell_.size()));
    cellBase_.push_back(static_cast<int>(attribute_.size()) / A);
    childBase_.push_back(static_cast<int>(childCell_.size()));
    addLevels(firstCell, cells, level);
  }
  for (std::vector<int>* v : {&rootBase_, &cellBase_, &childBase_, &levelBase_, &rootCell_, &attribute_,
                              &childStart_, &childCell_, &childBond_, &levelOrder_, &levelStart_})
    v->shrink_to_fit();
}

void RootedGraphs::addLevels(int firstCell, int cells, std::vector<int>& level) {
  const int m = static_cast<int>(levelBase_.size()) - 1;
  const int* childStart = childStart_.data() + firstCell + m;
  const int* childCell = childCell_.data() + childBase_[m];
  // Children come first in cell order, so one pass settles every level.
  level.assign(static_cast<std::size_t>(cells), 0);
  int levels = 0;
  for (int u = 0; u < cells; ++u) {
    int l = 0;
    for (int i = childStart[u]; i < childStart[u + 1]; ++i) l = std::max(l, level[childCell[i]] + 1);
    level[u] = l;
    levels = std::max(levels, l + 1);
  }
  // Counting sort: the cells of one level stay in cell order.
  const std::size_t starts = levelStart_.size();
  levelStart_.resize(starts + static_cast<std::size_t>(levels) + 1, 0);
  int* start = levelStart_.data() + starts;
  for (int u = 0; u < cells; ++u) ++start[level[u] + 1];
  for (int l = 0; l < levels; ++l) start[l + 1] += start[l];
  const std::size_t orders = levelOrder_.size();
  levelOrder_.resize(orders + static_cast<std::size_t>(cells));
  int* order = levelOrder_.data() + orders;
  for (int u = 0; u < cells; ++u) order[start[level[u]]++] = u;
  for (int l = levels; l > 0; --l) start[l] = start[l - 1];
  start[0] = 0;
  levelBase_.push_back(static_cast<int>(levelStart_.size()));
}

RootedGraphs::RootedGraphs(Molecule* const* molecules, int count,
                           const std::vector<int>& attributeOfCode, int otherCodes)
    : RootedGraphs(molecules, count, attributeOfCode, otherCodes, Inputs{}) {}

RootedGraphs::View RootedGraphs::molecule(int m) const {
  View view;
  view.numRoots = rootBase_[m + 1] - rootBase_[m];
  view.numCells = cellBase_[m + 1] - cellBase_[m];
  view.attributesPerCell = attributesPerCell_;
  view.rootCell = rootCell_.data() + rootBase_[m];
  view.attribute = attribute_.data() + static_cast<std::size_t>(cellBase_[m]) * attributesPerCell_;
  // Each molecule's child starts carry one closing entry: cellBase + m.
  view.childStart = childStart_.data() + cellBase_[m] + m;
  view.childCell = childCell_.data() + childBase_[m];
  view.childBond = childBond_.data() + childBase_[m];
  view.numLevels = levelBase_[m + 1] - levelBase_[m] - 1;
  view.levelOrder = levelOrder_.data() + cellBase_[m];
  view.levelStart = levelStart_.data() + levelBase_[m];
  return view;
}

std::size_t RootedGraphs::bytes() const {
  const std::size_t ints = rootBase_.capacity() + cellBase_.capacity() + childBase_.capacity() +
                           levelBase_.capacity() + rootCell_.capacity() + attribute_.capacity() +
                           childStart_.capacity() + childCell_.capacity() + childBond_.capacity() +
                           levelOrder_.capacity() + levelStart_.capacity();
  return ints * sizeof(int);
}
