#pragma once
// The undirected graph of a molecule's atoms and bonds, with its orientation towards
// every atom taken as root: per-root order, children and parents, and its components.

#include <array>
#include <vector>

#include "BondMatrix.h"

struct Node;

class Graph {
 public:
  static constexpr int maxNeighbours = 40;
  static constexpr int maxComponents = 2000;
  static constexpr int cycleSlots = 20;       // cycles kept per component
  static constexpr int maxSearchStack = 1000;  // depth-first stack of the cycle search
  static constexpr int backEdgeMark = 10000;
  using NeighbourList = std::array<int, maxNeighbours>;

  const BondMatrix* bondStereo;  // the molecule's matrix; never read here
  // Per root: the reachable nodes, farthest first (equal distances by decreasing index),
  // the root last, then -1. From orderGraph() to unloadGraph().
  std::vector<std::vector<int>> order;
  // Cycle search (getCycles), per component: numCycles (the back edges found, then the
  // slot count), cycles (cycleSlots slots of numNodes ints: a ring's nodes ascending, then
  // -1; a free slot is all -1). backEdge (numNodes x numNodes, backEdgeMark on a back
  // edge) lives only inside getCycles(). None of them is released by unloadGraph().
  std::vector<int> numCycles;
  std::vector<std::vector<int>> backEdge;
  std::vector<std::vector<std::vector<int>>> cycles;
  BondMatrix adjacency;  // copy of the bond-type matrix; > 0 means bonded
  std::vector<Node*> nodes;                 // borrowed from the molecule
  int numNodes;
  int numEdges;
  int numScc = 0;
  // [root][node]: counts and lists (ascending node indices, free slots -1).
  // From loadNeighbours() to unloadGraph().
  std::vector<std::vector<int>> num_children, num_parents;
  std::vector<std::vector<NeighbourList>> children, parents;
  std::vector<int> sccSize;
  // [component][member][k]: each member's own order restricted to its component.
  std::vector<std::vector<std::vector<int>>> sccOrder;
  int mainScc = -1;

  // Copies `adjacency` (numNodes x numNodes); keeps the node pointers and the stereo
  // matrix pointer as given. Diagonal entries are never treated as bonds.
  Graph(std::vector<Node*> nodes, const BondMatrix& adjacency, const BondMatrix* bondStereo, int numNodes,
        int numEdges);

  // Builds order, numScc, sccSize, sccOrder and mainScc. Throws Fatal beyond
  // maxComponents components.
  void orderGraph();
  // Hop distances from one root into its row of the working distance table
  // (breadth-first: every bond is one step). Used by orderGraph().
  void dijkstra(int root);
  // Fills the root's order row from its distance row. Used by orderGraph().
  void orderGraph(int root);
  // Connected components from the order rows. Used by orderGraph().
  void getScc();

  // Builds the per-root neighbour tables; needs orderGraph() first. Throws Fatal when a
  // node has more than maxNeighbours neighbours.
  void loadNeighbours();
  void setNeighbours(int root);
  // Drops everything orderGraph() and loadNeighbours() built; harmless when nothing is built.
  void unloadGraph();
  // Drops the parent lists, order and component tables; keeps children and num_children.
  void lightenGraph();

  // Finds the rings of every component, printing its progress. Needs orderGraph().
  // A node's candidates are its bonded nodes in ascending order. Throws Fatal when the
  // depth-first stack would exceed maxSearchStack nodes.
  void getCycles();
  // Marks the back edges of one component's depth-first search and counts them.
  void dfs(int component);
  // Stores the shortest cycle through the back edge row-col and a second one avoiding its
  // middle node; answers the slot of the last cycle kept, or `found` when none was kept.
  // A cycle found when every slot is in use is dropped with a message.
  int shortestCycle(int row, int col, int found, int component);

  // One root's orientation, built from the bond lists alone: what order[root],
  // num_children[root] and children[root] hold after orderGraph() and
  // loadNeighbours(), in memory that grows with atoms and bonds, not their square.
  // Reused from root to root, it allocates only when a molecule is larger.
  struct Orientation {
    std::vector<int> order;       // the reachable nodes, farthest first, the root last
    std::vector<int> childStart;  // numNodes + 1 offsets into childList
    std::vector<int> childList;   // each node's children, ascending
    std::vector<int> parentStart, parentList;  // the same for the parents
    std::vector<int> distance, position;  // per node: hops from the root, slot in order (-1 unreachable)
    int children(int v) const { return childStart[v + 1] - childStart[v]; }
  };
  // Throws Fatal as loadNeighbours() does when a node has more than maxNeighbours
  // neighbours; roots taken in ascending order meet it where loadNeighbours() does.
  void orient(int root, Orientation& out) const;
  // Throws Fatal as orderGraph() does beyond maxComponents components, without
  // building its tables.
  void checkComponents() const;

  Node* getNode(int i) const { return nodes[i]; }
  void setMainScc();
  bool isCycle() const { return false; }

 private:
  std::vector<int> distance_;  // numNodes x numNodes, row-major; only inside orderGraph()
  // Bonded neighbours of each node in ascending order, as offsets into one flat list.
  std::vector<int> neighbourStart_, neighbourList_;
  std::vector<int> scratch_;  // numNodes + 1 ints reused by the per-root steps
  void printSlot(const std::vector<int>& slot) const;
};
