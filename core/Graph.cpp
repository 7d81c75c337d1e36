/*
 * Turns a molecule's adjacency matrix into flat neighbour lists and derives everything else from
 * them. orderGraph() sorts the nodes for every root, farthest first, and finds the connected
 * components; loadNeighbours() then splits each node's neighbours into children and parents by
 * their place in that order, and getCycles() searches each component for rings. Both need the
 * orders to be in place. orient() gives the same orientation for a single root without these
 * tables, writing only to its argument. The other steps share scratch_, in turn as queue, counting
 * table and position table, so its contents do not outlast a step.
 */
#include "Graph.h"

#include <algorithm>
#include <iostream>
#include <string>

#include "Console.h"
#include "General.h"

Graph::Graph(std::vector<Node*> nodes_, const BondMatrix& adjacency_, const BondMatrix* bondStereo_, int numNodes_,
             int numEdges_)
    : bondStereo(bondStereo_), adjacency(adjacency_), nodes(std::move(nodes_)), numNodes(numNodes_),
      numEdges(numEdges_) {
  const auto n = static_cast<std::size_t>(numNodes);
  if (numNodes < 0 || adjacency.size() != n || (n > 0 && adjacency.columns() != n) || nodes.size() != n)
    fatal("Graph: " + std::to_string(numNodes) + " nodes need as many node records and a square adjacency matrix\n");
  // The neighbours of v stand in neighbourList_ from neighbourStart_[v] up to, not including,
  // neighbourStart_[v + 1]. For the chain 0-1-2, with entries in index order, the starts are 0, 1,
  // 3, 4 and the list is 1, 0, 2, 1. Entries on the diagonal or without a positive bond type are
  // left out.
  neighbourStart_.assign(n + 1, 0);
  for (int v = 0; v < numNodes; ++v) {
    for (const auto& [k, type] : adjacency.entries(v))
      if (k != v && type > 0) neighbourList_.push_back(k);
    neighbourStart_[v + 1] = static_cast<int>(neighbourList_.size());
  }
  scratch_.assign(n + 1, 0);
}

void Graph::orderGraph() {
  const auto n = static_cast<std::size_t>(numNodes);
  distance_.assign(n * n, 0);
  order.assign(n, std::vector<int>(n, -1));
  // The distances of a root must be known before its order can be sorted, and the components are
  // read from the finished orders. The distance table is needed no longer after that; the swap
  // gives its n * n entries back, where clear() would keep the memory.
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
      // A negative distance doubles as the mark for a node not met yet. Each node therefore enters
      // the queue once, and the queue fits in scratch_.
      if (row[j] < 0) {
        row[j] = row[s] + 1;
        queue[tail++] = j;
      }
    }
  }
}

// For the chain 0-1-2 with root 1 the distances are 1, 0, 1 and the counts are 1 at distance 0 and
// 2 at distance 1. Going down from the largest distance, these become first slots 2 and 0, and
// filling from the highest node gives the order 2, 0, 1.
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
  // Nodes that cannot be reached have no slot; the rest of the row is -1, which ends the order for
  // its readers.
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
    // Tested before a component is added, so exactly maxComponents of them are still accepted.
    if (numScc == maxComponents)
      fatal("Graph: more than " + std::to_string(maxComponents) + " connected components in a molecule of " +
            std::to_string(numNodes) + " atoms\n");
    representative.push_back(next);
    int size = 0;
    // The order of a root lists the nodes it can reach, itself included, so one row marks a whole
    // component and its length up to the first -1 is the component's size.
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
    // Row m of a component is the order seen from its member m, cut to the component's size to
    // drop the -1 tail. This relies on bonds being present in both directions, so that every
    // member reaches the same nodes.
    for (std::size_t m = 0; m < size; ++m)
      sccOrder[c][m].assign(order[members[m]].begin(), order[members[m]].begin() + static_cast<long>(size));
  }
}

void Graph::setMainScc() {
  // Of several components of equal size the first one found stays the main one; a graph without
  // nodes has -1.
  mainScc = numScc == 0 ? -1 : 0;
  for (int c = 1; c < numScc; ++c)
    if (sccSize[c] > sccSize[mainScc]) mainScc = c;
}

// Needs the orders of orderGraph(). The tables are indexed by root and then by node, so their
// memory grows with the square of the node count, times the fixed length of a neighbour list.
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
      // Neighbours at equal distance are told apart by the order too, the higher index being the
      // child. In the triangle 0, 1, 2 with root 0 the order is 2, 1, 0, so 2 is a child of 1 as
      // well as of 0. Each bond thus points one way and no node can be its own descendant.
      const bool isChild = position[k] < p;  // earlier in the order = farther from the root
      // Children and parents count together towards the limit. The test stands before the write,
      // so a node with exactly maxNeighbours neighbours passes and the fixed-length lists are not
      // overrun.
      if (nc + np == maxNeighbours)
        fatal("WARNING: NODE " + std::to_string(v) + " has " + std::to_string(nc + np + 1) +
              " neighbours (calculated so far), max allowed is " + std::to_string(maxNeighbours) + "\n" +
              "num_children" + std::to_string(nc + (isChild ? 1 : 0)) + "\n");
      if (isChild) childList[nc++] = k;
      else parentList[np++] = k;
    }
  }
}

// Applies the component limit of getScc() with a plain breadth-first search, so it needs no orders
// and leaves the graph as it is.
void Graph::checkComponents() const {
  // Components are counted from their lowest node, as getScc() meets them.
  std::vector<char> marked(static_cast<std::size_t>(numNodes), 0);
  std::vector<int> queue(static_cast<std::size_t>(numNodes));
  int components = 0;
  for (int start = 0; start < numNodes; ++start) {
    if (marked[start]) continue;
    if (components == maxComponents)
      fatal("Graph: more than " + std::to_string(maxComponents) + " connected components in a molecule of " +
            std::to_string(numNodes) + " atoms\n");
    ++components;
    int head = 0, tail = 0;
    queue[tail++] = start;
    marked[start] = 1;
    while (head < tail) {
      const int s = queue[head++];
      for (int e = neighbourStart_[s]; e < neighbourStart_[s + 1]; ++e)
        if (!marked[neighbourList_[e]]) marked[neighbourList_[e]] = 1, queue[tail++] = neighbourList_[e];
    }
  }
}

// The root must be a valid node index, as it is not checked. The vectors in out are resized and
// refilled on each call, so one Orientation can serve many roots in turn.
void Graph::orient(int root, Orientation& out) const {
  const auto n = static_cast<std::size_t>(numNodes);
  out.distance.assign(n, -1);
  out.position.assign(n, -1);
  out.order.resize(n);
  // Breadth-first distances, queued in out.order before it is filled.
  int* queue = out.order.data();
  int head = 0, tail = 0;
  out.distance[root] = 0;
  queue[tail++] = root;
  int maxDistance = 0;
  while (head < tail) {
    const int s = queue[head++];
    for (int e = neighbourStart_[s]; e < neighbourStart_[s + 1]; ++e) {
      const int j = neighbourList_[e];
      if (out.distance[j] < 0) {
        out.distance[j] = out.distance[s] + 1;
        maxDistance = std::max(maxDistance, out.distance[j]);
        queue[tail++] = j;
      }
    }
  }
  // Each node reached was queued once, so the tail of the queue is their number.
  const int reachable = tail;
  // The order orderGraph(root) gives: distance descending, then node index descending.
  std::vector<int>& start = out.childStart;  // borrowed as the counting sort's table
  start.assign(static_cast<std::size_t>(maxDistance) + 1, 0);
  for (int v = 0; v < numNodes; ++v)
    if (out.distance[v] >= 0) ++start[out.distance[v]];
  int slot = 0;
  for (int d = maxDistance; d >= 0; --d) {
    const int count = start[d];
    start[d] = slot;
    slot += count;
  }
  // The queue has done its work here, so its storage can be cut to the reachable nodes and
  // overwritten with the sorted order. Unlike a row of the order table, this one has no -1 tail.
  out.order.resize(static_cast<std::size_t>(reachable));
  for (int v = numNodes - 1; v >= 0; --v)
    if (out.distance[v] >= 0) out.order[start[out.distance[v]]++] = v;
  for (int p = 0; p < reachable; ++p) out.position[out.order[p]] = p;

  // Children as setNeighbours(root) finds them, with its neighbour limit.
  out.childStart.assign(n + 1, 0);
  out.childList.clear();
  out.parentStart.assign(n + 1, 0);
  out.parentList.clear();
  for (int v = 0; v < numNodes; ++v) {
    const int p = out.position[v];
    if (p >= 0) {
      int nc = 0, np = 0;
      for (int e = neighbourStart_[v]; e < neighbourStart_[v + 1]; ++e) {
        const int k = neighbourList_[e];
        const bool isChild = out.position[k] < p;
        if (nc + np == maxNeighbours)
          fatal("WARNING: NODE " + std::to_string(v) + " has " + std::to_string(nc + np + 1) +
                " neighbours (calculated so far), max allowed is " + std::to_string(maxNeighbours) + "\n" +
                "num_children" + std::to_string(nc + (isChild ? 1 : 0)) + "\n");
        if (isChild) {
          out.childList.push_back(k);
          ++nc;
        } else {
          out.parentList.push_back(k);
          ++np;
        }
      }
    }
    // Written for unreachable nodes as well, whose ranges are then empty. Without that, the range
    // of the next reachable node would begin at the wrong place.
    out.childStart[v + 1] = static_cast<int>(out.childList.size());
    out.parentStart[v + 1] = static_cast<int>(out.parentList.size());
  }
}

// Drops what orderGraph() and loadNeighbours() derived but keeps the flat neighbour lists, from
// which both can be run again.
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

// Keeps the children, their counts, numScc and mainScc. With the orders gone, loadNeighbours() and
// getCycles() need a new orderGraph() first.
void Graph::lightenGraph() {
  parents.clear();
  num_parents.clear();
  order.clear();
  sccOrder.clear();
  sccSize.clear();
}

// ---- Cycle search ----

void Graph::printSlot(const std::vector<int>& slot) const {
  for (int v : slot) console() << v << " ";
  console() << "\n";
}

// For each component dfs() marks the edges that close a ring, and shortestCycle() then looks for
// rings through each marked edge. A component has room for cycleSlots rings; a slot whose first
// entry is -1 is free.
void Graph::getCycles() {
  if (numNodes > 0 && sccOrder.empty()) fatal("Graph: getCycles() needs orderGraph() first\n");
  const auto n = static_cast<std::size_t>(numNodes);
  backEdge.assign(n, std::vector<int>(n, 0));
  numCycles.assign(static_cast<std::size_t>(numScc), 0);
  cycles.assign(static_cast<std::size_t>(numScc), {});
  for (int c = 0; c < numScc; ++c) {
    for (auto& row : backEdge) std::fill(row.begin(), row.end(), 0);
    console() << "Calculating Back Edges.. \n";
    dfs(c);
    console() << "Number of cycles " << numCycles[c] << "\n";
    // Up to here the entry held the number of back edges counted by dfs(); from now on it is the
    // number of slots, free ones included.
    numCycles[c] = cycleSlots;
    cycles[c].assign(cycleSlots, std::vector<int>(n, -1));
    int count = 0;
    for (int k = 0; k < numNodes && count < cycleSlots; ++k)
      for (int l = 0; l < numNodes && count < cycleSlots; ++l)
        if (backEdge[k][l] > 0) count = shortestCycle(k, l, count, c);
    console() << "Cycles found::\n";
    for (const auto& slot : cycles[c]) printSlot(slot);
  }
  std::vector<std::vector<int>>().swap(backEdge);
  console().flush();
}

// Depth-first walk that marks each edge outside its search tree in one direction. In the triangle
// 0, 1, 2 the walk starts at 2 and pushes both others from there; whichever of 0 and 1 is taken
// second sees the first already visited, and the edge between them becomes the one back edge.
void Graph::dfs(int component) {
  const auto n = static_cast<std::size_t>(numNodes);
  const std::vector<int>& firstRow = sccOrder[component][0];
  // Row 0 belongs to the first member of the representative's order, and every row ends
  // with its own member (its root comes last).
  const int start = firstRow[firstRow.size() - 1];
  std::vector<int> stack, pushedFrom(n, -1);
  std::vector<char> visited(n, 0), onStack(n, 0);
  stack.push_back(start);
  onStack[start] = 1;
  for (int seen = 0; !stack.empty() && seen < sccSize[component]; ++seen) {
    const int v = stack.back();
    stack.pop_back();
    onStack[v] = 0;
    visited[v] = 1;
    for (int e = neighbourStart_[v]; e < neighbourStart_[v + 1]; ++e) {
      const int w = neighbourList_[e];
      if (visited[w]) {
        // The edge a node was pushed along belongs to the tree and closes no ring. The second test
        // would reject an edge that is already marked from its other end.
        if (w != pushedFrom[v] && backEdge[w][v] != backEdgeMark) {
          console() << v << " " << w << " " << pushedFrom[v] << "\n";
          backEdge[v][w] = backEdgeMark;
          ++numCycles[component];
        }
      } else if (!onStack[w]) {
        if (static_cast<int>(stack.size()) == maxSearchStack)
          fatal("Graph: the cycle search stack holds at most " + std::to_string(maxSearchStack) + " nodes\n");
        stack.push_back(w);
        // A node waiting on the stack is not pushed again, so it keeps the first node that reached
        // it as its origin and is taken off once.
        onStack[w] = 1;
        pushedFrom[w] = v;
      }
    }
  }
}

// Looks for the shortest way from row to col that does not use the edge between them; that way and
// the edge form a ring. backEdgeMark serves as the infinite distance. A second attempt blocks a
// node of the first ring, to find another ring through the same edge.
int Graph::shortestCycle(int row, int col, int found, int component) {
  const auto n = static_cast<std::size_t>(numNodes);
  const int s = sccSize[component];
  std::vector<std::vector<int>>& slots = cycles[component];
  console() << "Finding shortest cycles between " << row << " " << col << "\n";

  std::vector<int> dist(n);
  std::vector<char> done(n, 0);
  // The start state: row's neighbours at 1, col beyond reach through the back edge itself.
  const auto startState = [&] {
    std::fill(dist.begin(), dist.end(), backEdgeMark);
    for (int e = neighbourStart_[row]; e < neighbourStart_[row + 1]; ++e) dist[neighbourList_[e]] = 1;
    // Must come after the loop, which has set col to 1 as a neighbour of row. A value above
    // backEdgeMark keeps col from being picked until another node offers a way to it.
    dist[col] = backEdge[row][col] + 1;
    dist[row] = 0;
    done[row] = 1;
  };
  startState();

  int last = found;
  std::vector<int> pred, succ;  // the distance updates of one attempt, in order
  for (int attempt = 0; attempt < 2; ++attempt) {
    pred.clear();
    succ.clear();
    done[col] = 0;
    bool cycle = false;
    for (int step = 0; step < s && !cycle; ++step) {
      int u = -1;
      for (int v = 0; v < numNodes; ++v)
        if (!done[v] && dist[v] < backEdgeMark && (u < 0 || dist[v] < dist[u])) u = v;
      if (u < 0) continue;
      done[u] = 1;
      for (int e = neighbourStart_[u]; e < neighbourStart_[u + 1] && !cycle; ++e) {
        const int w = neighbourList_[e];
        // Neighbours of row start at 1 and cannot improve, so they are not recorded in succ. The
        // walk back over the updates relies on this to find its end.
        if (dist[w] > dist[u] + 1) {
          dist[w] = dist[u] + 1;
          pred.push_back(u);
          succ.push_back(w);
          // One recorded step into col closes a ring of three (row, u, col).
          if (w == col) cycle = true;
        }
      }
    }
    if (!cycle) {
      console() << "Cannot find cycle YET\n";
      continue;
    }

    int slot = -1;
    for (int k = 0; k < cycleSlots && slot < 0; ++k)
      if (slots[k][0] == -1) slot = k;
    if (slot < 0) {
      console() << "All " << cycleSlots << " cycle slots are in use: dropping the cycle through " << row << " " << col
                << "\n";
      break;
    }
    std::vector<int>& ring = slots[slot];
    int written = 0;
    ring[written++] = row;
    ring[written++] = col;
    ring[written++] = pred.back();
    // Walk the updates back towards row's neighbours.
    for (int node = pred.back();;) {
      int k = static_cast<int>(succ.size()) - 1;
      while (k >= 0 && succ[k] != node) --k;
      // Ends the walk at a neighbour of row, which has no recorded update; the second test keeps
      // the ring within its numNodes entries.
      if (k < 0 || written == numNodes) break;
      node = pred[k];
      ring[written++] = node;
    }

    std::fill(done.begin(), done.end(), 0);
    // Taken while the ring is still in walking order, before the sort. For the ring 0 to 5 with
    // row 0 and col 1 the entries are 0, 1, 2, 3, 4, 5, so with six written the blocked node is
    // entry 3, node 3.
    const int blocking = ring[written / 2];
    // A node marked done is not picked, so no way leads on through it. In a ring of three the
    // blocked node is col itself, which the next attempt releases again.
    done[blocking] = 1;
    console() << "blocking vertex " << blocking << "\n";
    startState();
    console() << "Curently blocked edges \n";
    for (char d : done) console() << (d ? 1 : 0) << " ";
    console() << "\n";
    console() << "Before Sort: The cycle found and the position placed " << slot << "\n";
    printSlot(ring);
    // Sorted node numbers make rings comparable whatever edge they were found from: 3, 5, 4 and 5,
    // 4, 3 both become 3, 4, 5. The -1 tail stays outside the sort, so the first entry still tells
    // whether the slot is in use.
    std::sort(ring.begin(), ring.begin() + written);
    console() << "After Sort: The cycle found and the position placed " << slot << "\n";
    printSlot(ring);
    bool duplicate = false;
    for (int k = 0; k < cycleSlots && !duplicate; ++k)
      duplicate = k != slot && slots[k][0] != -1 && slots[k] == ring;
    if (duplicate) {
      console() << "Found cycle already. Deleting..... \n";
      // Clearing the ring frees its slot for the next one found.
      std::fill(ring.begin(), ring.end(), -1);
    } else {
      last = slot;
    }
  }
  console() << last << " cycles found SOFAR\n\n";
  return last;
}
