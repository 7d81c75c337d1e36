#include "Graph.h"

#include <algorithm>
#include <string>

#include "General.h"

Graph::Graph(std::vector<Node*> nodes_, const std::vector<std::vector<int>>& adjacency_,
             const std::vector<std::vector<int>>* bondStereo_, int numNodes_, int numEdges_)
    : bondStereo(bondStereo_), adjacency(adjacency_), nodes(std::move(nodes_)), numNodes(numNodes_),
      numEdges(numEdges_) {
  const auto n = static_cast<std::size_t>(numNodes);
  if (numNodes < 0 || adjacency.size() != n || nodes.size() != n)
    fatal("Graph: " + std::to_string(numNodes) + " nodes need as many node records and a square adjacency matrix\n");
  neighbourStart_.assign(n + 1, 0);
  for (int v = 0; v < numNodes; ++v) {
    if (adjacency[v].size() != n) fatal("Graph: adjacency row " + std::to_string(v) + " has the wrong length\n");
    for (int k = 0; k < numNodes; ++k)
      if (k != v && adjacency[v][k] > 0) neighbourList_.push_back(k);
    neighbourStart_[v + 1] = static_cast<int>(neighbourList_.size());
  }
  scratch_.assign(n + 1, 0);
}

void Graph::orderGraph() {
  const auto n = static_cast<std::size_t>(numNodes);
  distance_.assign(n * n, 0);
  order.assign(n, std::vector<int>(n, -1));
  for (int r = 0; r < numNodes; ++r) dijkstra(r);
  for (int r = 0; r < numNodes; ++r) orderGraph(r);
  getScc();
  setMainScc();
  std::vector<int>().swap(distance_);
}

void Graph::dijkstra(int root) {
  // With unit steps, breadth-first order settles nodes by increasing distance, which is
  // what a shortest-path search gives; unreachable nodes keep -1.
  int* row = distance_.data() + static_cast<std::size_t>(root) * numNodes;
  std::fill(row, row + numNodes, -1);
  int* queue = scratch_.data();
  int head = 0, tail = 0;
  row[root] = 0;
  queue[tail++] = root;
  while (head < tail) {
    const int s = queue[head++];
    for (int e = neighbourStart_[s]; e < neighbourStart_[s + 1]; ++e) {
      const int j = neighbourList_[e];
      if (row[j] < 0) {
        row[j] = row[s] + 1;
        queue[tail++] = j;
      }
    }
  }
}

void Graph::orderGraph(int root) {
  // Counting sort: distance descending, then node index descending; the root is last.
  const int* row = distance_.data() + static_cast<std::size_t>(root) * numNodes;
  int maxDistance = 0;
  for (int v = 0; v < numNodes; ++v) maxDistance = std::max(maxDistance, row[v]);
  int* start = scratch_.data();  // start[d]: next slot for distance d
  std::fill(start, start + maxDistance + 1, 0);
  for (int v = 0; v < numNodes; ++v)
    if (row[v] >= 0) ++start[row[v]];
  int slot = 0;
  for (int d = maxDistance; d >= 0; --d) {
    const int count = start[d];
    start[d] = slot;
    slot += count;
  }
  std::vector<int>& out = order[root];
  for (int v = numNodes - 1; v >= 0; --v)
    if (row[v] >= 0) out[start[row[v]]++] = v;
  std::fill(out.begin() + slot, out.end(), -1);
}

void Graph::getScc() {
  numScc = 0;
  sccSize.clear();
  sccOrder.clear();
  if (numNodes == 0) return;
  std::vector<int> representative;
  std::vector<char> marked(static_cast<std::size_t>(numNodes), 0);
  int next = 0;  // lowest node not yet in a component
  while (next < numNodes) {
    if (numScc == maxComponents)
      fatal("Graph: more than " + std::to_string(maxComponents) + " connected components in a molecule of " +
            std::to_string(numNodes) + " atoms\n");
    representative.push_back(next);
    int size = 0;
    for (int v : order[next]) {
      if (v < 0) break;
      marked[v] = 1;
      ++size;
    }
    sccSize.push_back(size);
    ++numScc;
    while (next < numNodes && marked[next]) ++next;
  }
  sccOrder.resize(static_cast<std::size_t>(numScc));
  for (int c = 0; c < numScc; ++c) {
    const auto size = static_cast<std::size_t>(sccSize[c]);
    const std::vector<int>& members = order[representative[c]];
    sccOrder[c].resize(size);
    for (std::size_t m = 0; m < size; ++m)
      sccOrder[c][m].assign(order[members[m]].begin(), order[members[m]].begin() + static_cast<long>(size));
  }
}

void Graph::setMainScc() {
  mainScc = numScc == 0 ? -1 : 0;
  for (int c = 1; c < numScc; ++c)
    if (sccSize[c] > sccSize[mainScc]) mainScc = c;
}

void Graph::loadNeighbours() {
  const auto n = static_cast<std::size_t>(numNodes);
  NeighbourList empty;
  empty.fill(-1);
  children.resize(n);
  parents.resize(n);
  num_children.resize(n);
  num_parents.resize(n);
  for (std::size_t r = 0; r < n; ++r) {
    children[r].assign(n, empty);
    parents[r].assign(n, empty);
    num_children[r].assign(n, 0);
    num_parents[r].assign(n, 0);
  }
  for (int r = 0; r < numNodes; ++r) setNeighbours(r);
}

void Graph::setNeighbours(int root) {
  // position[v]: v's slot in the root's order, -1 when v is not reachable.
  int* position = scratch_.data();
  std::fill(position, position + numNodes, -1);
  const std::vector<int>& rootOrder = order[root];
  for (int p = 0; p < numNodes && rootOrder[p] >= 0; ++p) position[rootOrder[p]] = p;

  for (int v = 0; v < numNodes; ++v) {
    const int p = position[v];
    if (p < 0) continue;
    NeighbourList& childList = children[root][v];
    NeighbourList& parentList = parents[root][v];
    int& nc = num_children[root][v];
    int& np = num_parents[root][v];
    for (int e = neighbourStart_[v]; e < neighbourStart_[v + 1]; ++e) {
      const int k = neighbourList_[e];
      const bool isChild = position[k] < p;  // earlier in the order = farther from the root
      if (nc + np == maxNeighbours)
        fatal("WARNING: NODE " + std::to_string(v) + " has " + std::to_string(nc + np + 1) +
              " neighbours (calculated so far), max allowed is " + std::to_string(maxNeighbours) + "\n" +
              "num_children" + std::to_string(nc + (isChild ? 1 : 0)) + "\n");
      if (isChild) childList[nc++] = k;
      else parentList[np++] = k;
    }
  }
}

void Graph::unloadGraph() {
  children.clear();
  parents.clear();
  num_children.clear();
  num_parents.clear();
  order.clear();
  sccOrder.clear();
  sccSize.clear();
  numScc = 0;
  mainScc = -1;
}

void Graph::lightenGraph() {
  parents.clear();
  num_parents.clear();
  order.clear();
  sccOrder.clear();
  sccSize.clear();
}
