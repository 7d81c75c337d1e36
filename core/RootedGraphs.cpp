#include "RootedGraphs.h"

#include <algorithm>
#include <string>
#include <unordered_map>

#include "General.h"
#include "Graph.h"
#include "Molecule.h"

namespace {

// Cell key: attribute, then (child cell, bond type) per child slot.
struct KeyHash {
  std::size_t operator()(const std::vector<int>& key) const {
    std::size_t h = 1469598103934665603ull;
    for (int k : key) h = (h ^ static_cast<std::size_t>(static_cast<unsigned>(k))) * 1099511628211ull;
    return h;
  }
};

}  // namespace

RootedGraphs::RootedGraphs(Molecule* const* molecules, int count,
                           const std::vector<int>& attributeOfCode, int otherCodes, int cellLimit) {
  rootBase_.assign(1, 0);
  cellBase_.assign(1, 0);
  childBase_.assign(1, 0);
  std::unordered_map<std::vector<int>, int, KeyHash> cellOfKey;
  std::vector<int> key, cellOfNode, paths;
  // One root at a time, so a molecule needs memory for its atoms and bonds only.
  Graph::Orientation orientation;
  for (int m = 0; m < count; ++m) {
    Molecule& molecule = *molecules[m];
    const Graph& graph = *molecule.graph;
    graph.checkComponents();
    const int N = graph.numNodes;
    const int firstCell = static_cast<int>(attribute_.size());
    const int firstChild = static_cast<int>(childCell_.size());
    cellOfKey.clear();
    cellOfNode.assign(static_cast<std::size_t>(N), -1);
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
        key.assign(1, a);
        int visitCount = 1;
        for (int i = 0; i < c; ++i) {
          const int w = childOf[i];
          key.push_back(cellOfNode[w]);
          key.push_back(molecule.bondTypes[v][w]);
          visitCount += paths[w];
        }
        paths[v] = visitCount;
        const auto found = cellOfKey.find(key);
        if (found != cellOfKey.end()) {
          cellOfNode[v] = found->second;
          continue;
        }
        const int cell = static_cast<int>(attribute_.size()) - firstCell;
        // Chains and trees have a few cells per atom; large rings of varied atoms
        // can approach one per (root, node) pair, the square of the atom count.
        if (cell >= cellLimit)
          fatal(molecule.where() + " (" + molecule.token.substr(0, 40) + ", " + std::to_string(N) +
                " atoms): its orientations hold more than " + std::to_string(cellLimit) +
                " distinct rooted sub-graphs, more than fit in 1 GB with this network\n");
        cellOfKey.emplace(key, cell);
        cellOfNode[v] = cell;
        attribute_.push_back(a);
        childStart_.push_back(static_cast<int>(childCell_.size()) - firstChild);
        for (int i = 0; i < c; ++i) {
          childCell_.push_back(key[1 + 2 * i]);
          childBond_.push_back(key[2 + 2 * i]);
        }
      }
      pairs_ += static_cast<double>(order.size());
      // A visit count past 2^53 is no longer exact; it only feeds reports.
      visits_ += static_cast<double>(paths[r]);
      rootCell_.push_back(cellOfNode[r]);
    }
    const int cells = static_cast<int>(attribute_.size()) - firstCell;
    const int children = static_cast<int>(childCell_.size()) - firstChild;
    childStart_.push_back(children);
    maxCells_ = std::max(maxCells_, cells);
    maxChildEntries_ = std::max(maxChildEntries_, children);
    rootBase_.push_back(static_cast<int>(rootCell_.size()));
    cellBase_.push_back(static_cast<int>(attribute_.size()));
    childBase_.push_back(static_cast<int>(childCell_.size()));
  }
  for (std::vector<int>* v : {&rootBase_, &cellBase_, &childBase_, &rootCell_, &attribute_,
                              &childStart_, &childCell_, &childBond_})
    v->shrink_to_fit();
}

RootedGraphs::View RootedGraphs::molecule(int m) const {
  View view;
  view.numRoots = rootBase_[m + 1] - rootBase_[m];
  view.numCells = cellBase_[m + 1] - cellBase_[m];
  view.rootCell = rootCell_.data() + rootBase_[m];
  view.attribute = attribute_.data() + cellBase_[m];
  // Each molecule's child starts carry one closing entry: cellBase + m.
  view.childStart = childStart_.data() + cellBase_[m] + m;
  view.childCell = childCell_.data() + childBase_[m];
  view.childBond = childBond_.data() + childBase_[m];
  return view;
}

std::size_t RootedGraphs::bytes() const {
  const std::size_t ints = rootBase_.capacity() + cellBase_.capacity() + childBase_.capacity() +
                           rootCell_.capacity() + attribute_.capacity() + childStart_.capacity() +
                           childCell_.capacity() + childBond_.capacity();
  return ints * sizeof(int);
}
