#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <utility>
#include <vector>

#include "DataSet.h"
#include "Graph.h"
#include "Molecule.h"
#include "testSupport.h"

namespace {

using Edges = std::vector<std::pair<int, int>>;

// A graph of n nodes with the given bonds (all of type 1); it owns its node records.
struct TestGraph {
  std::vector<Node> records;
  BondMatrix stereo;
  std::unique_ptr<Graph> graph;

  TestGraph(int n, const Edges& edges, bool loadNeighbours = true) : records(static_cast<std::size_t>(n)) {
    std::vector<std::vector<int>> adjacency(records.size(), std::vector<int>(records.size(), 0));
    for (const auto& [a, b] : edges) adjacency[a][b] = adjacency[b][a] = 1;
    std::vector<Node*> pointers;
    for (Node& node : records) pointers.push_back(&node);
    graph = std::make_unique<Graph>(pointers, adjacency, &stereo, n, static_cast<int>(edges.size()));
    graph->orderGraph();
    if (loadNeighbours) graph->loadNeighbours();
  }
  std::vector<int> listed(const Graph::NeighbourList& list, int count) const {
    return std::vector<int>(list.begin(), list.begin() + count);
  }
  std::vector<int> childrenOf(int root, int v) const {
    return listed(graph->children[root][v], graph->num_children[root][v]);
  }
  std::vector<int> parentsOf(int root, int v) const {
    return listed(graph->parents[root][v], graph->num_parents[root][v]);
  }
};

using V = std::vector<int>;

}  // namespace

TEST(Graph, OrderOfEachRoot) {
  struct Case {
    const char* name;
    int n;
    Edges edges;
    int root;
    V order;
  };
  const Case cases[] = {
      {"chain root 0", 4, {{0, 1}, {1, 2}, {2, 3}}, 0, {3, 2, 1, 0}},
      {"chain root 1", 4, {{0, 1}, {1, 2}, {2, 3}}, 1, {3, 2, 0, 1}},
      {"star", 4, {{0, 1}, {0, 2}, {0, 3}}, 0, {3, 2, 1, 0}},
      {"triangle", 3, {{0, 1}, {1, 2}, {2, 0}}, 0, {2, 1, 0}},
      {"six-ring", 6, {{0, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 5}, {5, 0}}, 0, {3, 4, 2, 5, 1, 0}},
      {"two fragments, root 2", 3, {{0, 1}}, 2, {2, -1, -1}},
      {"two fragments, root 0", 3, {{0, 1}}, 0, {1, 0, -1}},
      {"single atom", 1, {}, 0, {0}},
  };
  for (const Case& c : cases) {
    const TestGraph g(c.n, c.edges);
    EXPECT_EQ(g.graph->order[c.root], c.order) << c.name;
  }
}

TEST(Graph, ChildrenAndParents) {
  struct Case {
    const char* name;
    int n;
    Edges edges;
    int root;
    std::vector<V> children, parents;  // per node
  };
  const Case cases[] = {
      {"chain", 3, {{0, 1}, {1, 2}}, 0, {{1}, {2}, {}}, {{}, {0}, {1}}},
      {"triangle", 3, {{0, 1}, {1, 2}, {2, 0}}, 0, {{1, 2}, {2}, {}}, {{}, {0}, {0, 1}}},
      {"star", 4, {{0, 1}, {0, 2}, {0, 3}}, 2, {{1, 3}, {}, {0}, {}}, {{2}, {0}, {}, {0}}},
      {"two fragments", 3, {{0, 1}}, 2, {{}, {}, {}}, {{}, {}, {}}},
      {"single atom", 1, {}, 0, {{}}, {{}}},
  };
  for (const Case& c : cases) {
    const TestGraph g(c.n, c.edges);
    for (int v = 0; v < c.n; ++v) {
      EXPECT_EQ(g.childrenOf(c.root, v), c.children[v]) << c.name << " node " << v;
      EXPECT_EQ(g.parentsOf(c.root, v), c.parents[v]) << c.name << " node " << v;
      // Unused slots hold -1.
      for (int k = g.graph->num_children[c.root][v]; k < Graph::maxNeighbours; ++k)
        ASSERT_EQ(g.graph->children[c.root][v][k], -1);
    }
  }
}

TEST(Graph, Components) {
  struct Case {
    const char* name;
    int n;
    Edges edges;
    int numScc;
    V sizes;
    int mainScc;
  };
  const Case cases[] = {
      {"two fragments", 3, {{0, 1}}, 2, {2, 1}, 0},
      {"equal fragments", 4, {{0, 2}, {1, 3}}, 2, {2, 2}, 0},
      {"larger second", 4, {{1, 2}, {2, 3}}, 2, {1, 3}, 1},
      {"single atom", 1, {}, 1, {1}, 0},
      {"no atoms", 0, {}, 0, {}, -1},
  };
  for (const Case& c : cases) {
    const TestGraph g(c.n, c.edges);
    EXPECT_EQ(g.graph->numScc, c.numScc) << c.name;
    EXPECT_EQ(g.graph->sccSize, c.sizes) << c.name;
    EXPECT_EQ(g.graph->mainScc, c.mainScc) << c.name;
  }
  // Each member's row is its own order within the component.
  const TestGraph chain(4, {{0, 1}, {1, 2}, {2, 3}});
  const std::vector<V> expected = {{3, 2, 1, 0}, {3, 2, 0, 1}, {0, 3, 1, 2}, {0, 1, 2, 3}};
  ASSERT_EQ(chain.graph->sccOrder.size(), 1u);
  for (int m = 0; m < 4; ++m) {
    const int member = chain.graph->order[0][m];  // members in the representative's order
    EXPECT_EQ(chain.graph->sccOrder[0][m], expected[member]) << member;
  }
}

TEST(Graph, NeighbourLimit) {
  Edges star40, star41;
  for (int leaf = 1; leaf <= 41; ++leaf) (leaf <= 40 ? star40 : star41).push_back({0, leaf});
  star41.insert(star41.begin(), star40.begin(), star40.end());
  const TestGraph accepted(41, star40);
  EXPECT_EQ(accepted.graph->num_children[0][0], 40);
  EXPECT_EQ(accepted.graph->num_parents[1][0], 1);
  EXPECT_EQ(testSupport::fatalMessage([&] { TestGraph refused(42, star41); }),
            "WARNING: NODE 0 has 41 neighbours (calculated so far), max allowed is 40\nnum_children41\n");
}

// The one-root-at-a-time orientation gives exactly the per-root tables, over
// every molecule and root of the bundled data and on the graphs above (a
// disconnected one, rings), and refuses what loadNeighbours() refuses with the
// same message.
TEST(Graph, OrientationOfOneRootEqualsTheTables) {
  std::ifstream file(testSupport::sourceFile("data/esol.dat"));
  testing::internal::CaptureStdout();
  DataSet data(file, 1, "esol.dat");
  testing::internal::GetCapturedStdout();
  std::vector<std::unique_ptr<TestGraph>> extra;
  extra.push_back(std::make_unique<TestGraph>(7, Edges{{0, 1}, {1, 2}, {4, 5}, {5, 6}, {6, 4}}));
  extra.push_back(std::make_unique<TestGraph>(6, Edges{{0, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 5}, {5, 0}, {2, 5}}));
  std::vector<Graph*> graphs;
  for (const auto& m : data.molecules) graphs.push_back(m->graph.get());
  for (const auto& g : extra) graphs.push_back(g->graph.get());
  Graph::Orientation o;
  long pairs = 0;
  for (Graph* g : graphs) {
    g->orderGraph();
    g->loadNeighbours();
    EXPECT_NO_THROW(g->checkComponents());
    for (int r = 0; r < g->numNodes; ++r) {
      g->orient(r, o);
      const std::vector<int>& order = g->order[r];
      ASSERT_EQ(o.order, V(order.begin(), std::find(order.begin(), order.end(), -1)));
      for (int v = 0; v < g->numNodes; ++v) {
        ASSERT_EQ(V(o.childList.begin() + o.childStart[v], o.childList.begin() + o.childStart[v + 1]),
                  V(g->children[r][v].begin(), g->children[r][v].begin() + g->num_children[r][v]));
        ASSERT_EQ(V(o.parentList.begin() + o.parentStart[v], o.parentList.begin() + o.parentStart[v + 1]),
                  V(g->parents[r][v].begin(), g->parents[r][v].begin() + g->num_parents[r][v]));
        ++pairs;
      }
    }
    g->unloadGraph();
  }
  EXPECT_GT(pairs, 200000);

  Edges star41;
  for (int leaf = 1; leaf <= 41; ++leaf) star41.push_back({leaf, 0});
  star41.push_back({1, 2});
  const TestGraph wide(42, star41, false);
  // loadNeighbours() meets the limit at root 0; under root 1 node 0 has a parent.
  EXPECT_EQ(testSupport::fatalMessage([&] { wide.graph->orient(0, o); }),
            testSupport::fatalMessage([&] { wide.graph->loadNeighbours(); }));
  EXPECT_EQ(testSupport::fatalMessage([&] { wide.graph->orient(1, o); }),
            "WARNING: NODE 0 has 41 neighbours (calculated so far), max allowed is 40\nnum_children40\n");
}

TEST(Graph, ComponentLimit) {
  // Only the ordering: the neighbour tables of 2000 atoms would take a gigabyte.
  const TestGraph largest(2000, {}, false);
  EXPECT_EQ(largest.graph->numScc, 2000);
  EXPECT_EQ(testSupport::fatalMessage([] { TestGraph refused(2001, {}, false); }),
            "Graph: more than 2000 connected components in a molecule of 2001 atoms\n");
  std::vector<Node> records(2001);
  std::vector<Node*> pointers;
  for (Node& node : records) pointers.push_back(&node);
  const BondMatrix stereo, adjacency(2001, 2001);
  const Graph unordered(pointers, adjacency, &stereo, 2001, 0);
  EXPECT_EQ(testSupport::fatalMessage([&] { unordered.checkComponents(); }),
            "Graph: more than 2000 connected components in a molecule of 2001 atoms\n");
  EXPECT_NO_THROW(largest.graph->checkComponents());
}

TEST(Graph, UnloadThenRebuildGivesTheSameTables) {
  TestGraph g(6, {{0, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 5}, {5, 0}, {2, 5}});
  const auto order = g.graph->order;
  const auto children = g.graph->children;
  const auto parents = g.graph->parents;
  const auto sccOrder = g.graph->sccOrder;
  g.graph->unloadGraph();
  EXPECT_TRUE(g.graph->order.empty() && g.graph->children.empty() && g.graph->num_parents.empty() &&
              g.graph->sccSize.empty());
  g.graph->unloadGraph();  // nothing to release
  g.graph->orderGraph();
  g.graph->loadNeighbours();
  EXPECT_EQ(g.graph->order, order);
  EXPECT_EQ(g.graph->children, children);
  EXPECT_EQ(g.graph->parents, parents);
  EXPECT_EQ(g.graph->sccOrder, sccOrder);
  g.graph->lightenGraph();
  EXPECT_TRUE(g.graph->parents.empty() && g.graph->order.empty());
  EXPECT_EQ(g.graph->children, children);
  EXPECT_FALSE(g.graph->isCycle());
}

TEST(Graph, DiagonalIsNeverABond) {
  std::vector<Node> records(2);
  std::vector<Node*> pointers = {&records[0], &records[1]};
  const BondMatrix stereo, adjacency(std::vector<std::vector<int>>{{1, 1}, {1, 0}});
  Graph g(pointers, adjacency, &stereo, 2, 1);
  g.orderGraph();
  g.loadNeighbours();
  for (int r = 0; r < 2; ++r)
    for (int v = 0; v < 2; ++v) {
      for (int k = 0; k < g.num_children[r][v]; ++k) EXPECT_NE(g.children[r][v][k], v);
      EXPECT_EQ(g.num_children[r][v] + g.num_parents[r][v], 1);
    }
}

// Over every molecule of the bundled data set and every root: the child links form a
// graph in which every reachable node reaches the root (the root reaches it through
// children, and each child link is mirrored by a parent link), no node is its own child,
// every child stands earlier in the root's order than its parent (so there is no cycle),
// and every bond between two reachable atoms is a child link one way and a parent link
// the other.
TEST(Graph, OrientationInvariantsOverTheExampleData) {
  std::ifstream file(testSupport::sourceFile("data/esol.dat"));
  testing::internal::CaptureStdout();
  DataSet data(file, 1, "esol.dat");
  testing::internal::GetCapturedStdout();
  ASSERT_EQ(data.numMolecules, 1128);
  long checkedBonds = 0;
  for (const auto& molecule : data.molecules) {
    Graph& g = *molecule->graph;
    g.orderGraph();
    g.loadNeighbours();
    const int n = g.numNodes;
    for (int r = 0; r < n; ++r) {
      // reachable[v]: v is in the root's order.
      std::vector<char> reachable(n, 0);
      for (int v : g.order[r])
        if (v >= 0) reachable[v] = 1;
      std::vector<int> position(n, -1);
      for (int p = 0; p < n && g.order[r][p] >= 0; ++p) position[g.order[r][p]] = p;
      std::vector<char> seen(n, 0);
      std::vector<int> stack = {r};
      seen[r] = 1;
      while (!stack.empty()) {
        const int v = stack.back();
        stack.pop_back();
        for (int k = 0; k < g.num_children[r][v]; ++k) {
          const int w = g.children[r][v][k];
          ASSERT_NE(w, v) << "molecule " << molecule->token << " root " << r;
          ASSERT_LT(position[w], position[v]) << "molecule " << molecule->token << " root " << r;
          if (!seen[w]) seen[w] = 1, stack.push_back(w);
        }
      }
      ASSERT_EQ(seen, reachable) << "molecule " << molecule->token << " root " << r;
      // Every bond between two reachable atoms is a child link one way and a parent link
      // the other; nodes off the root's component have empty lists.
      for (int v = 0; v < n; ++v) {
        if (!reachable[v]) {
          ASSERT_EQ(g.num_children[r][v] + g.num_parents[r][v], 0);
          continue;
        }
        const auto lists = [&](const std::vector<std::vector<Graph::NeighbourList>>& t,
                               const std::vector<std::vector<int>>& counts, int a, int b) {
          const auto& list = t[r][a];
          return std::find(list.begin(), list.begin() + counts[r][a], b) != list.begin() + counts[r][a];
        };
        for (int w = 0; w < n; ++w) {
          if (g.adjacency[v][w] <= 0 || w == v) continue;
          const bool down = lists(g.children, g.num_children, v, w) && lists(g.parents, g.num_parents, w, v);
          const bool up = lists(g.children, g.num_children, w, v) && lists(g.parents, g.num_parents, v, w);
          ASSERT_NE(down, up) << "molecule " << molecule->token << " root " << r << " bond " << v << "-" << w;
          ++checkedBonds;
        }
      }
    }
    g.unloadGraph();
  }
  EXPECT_GT(checkedBonds, 100000);
}

namespace {

// Runs the cycle search and returns, per component, the rings it kept (sorted node
// lists) and what it printed.
std::vector<std::vector<V>> ringsOf(TestGraph& g, std::string* out = nullptr) {
  testing::internal::CaptureStdout();
  g.graph->getCycles();
  const std::string printed = testing::internal::GetCapturedStdout();
  if (out) *out = printed;
  std::vector<std::vector<V>> rings;
  for (const auto& slots : g.graph->cycles) {
    rings.emplace_back();
    for (const V& slot : slots) {
      if (slot[0] == -1) {
        EXPECT_EQ(slot, V(slot.size(), -1));  // a free slot is all -1
        continue;
      }
      rings.back().emplace_back(slot.begin(), std::find(slot.begin(), slot.end(), -1));
    }
  }
  return rings;
}

}  // namespace

TEST(Graph, CycleSearchFindsExactlyTheRings) {
  struct Case {
    const char* name;
    int n;
    Edges edges;
    std::vector<std::vector<V>> rings;  // per component
  };
  const Case cases[] = {
      {"benzene", 6, {{0, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 5}, {5, 0}}, {{{0, 1, 2, 3, 4, 5}}}},
      {"naphthalene",
       10,
       {{0, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 9}, {9, 0}, {4, 5}, {5, 6}, {6, 7}, {7, 8}, {8, 9}},
       {{{0, 1, 2, 3, 4, 9}, {4, 5, 6, 7, 8, 9}}}},
      {"chain", 4, {{0, 1}, {1, 2}, {2, 3}}, {{}}},
      {"cyclopropane and cyclobutane",
       7,
       {{0, 1}, {1, 2}, {2, 0}, {3, 4}, {4, 5}, {5, 6}, {6, 3}},
       {{{0, 1, 2}}, {{3, 4, 5, 6}}}},
      {"spiro rings with a tail", 8, {{0, 1}, {1, 2}, {2, 0}, {2, 3}, {3, 4}, {4, 5}, {5, 2}, {5, 6}, {6, 7}},
       {{{0, 1, 2}, {2, 3, 4, 5}}}},
  };
  for (const Case& c : cases) {
    TestGraph g(c.n, c.edges);
    auto rings = ringsOf(g);
    for (auto& component : rings) std::sort(component.begin(), component.end());
    EXPECT_EQ(rings, c.rings) << c.name;
    EXPECT_EQ(g.graph->numCycles, V(c.rings.size(), Graph::cycleSlots)) << c.name;
    EXPECT_TRUE(g.graph->backEdge.empty()) << c.name;
  }
}

TEST(Graph, CycleSearchOfAChainPrintsNoCycles) {
  TestGraph g(3, {{0, 1}, {1, 2}});
  std::string out;
  ringsOf(g, &out);
  std::string expected = "Calculating Back Edges.. \nNumber of cycles 0\nCycles found::\n";
  for (int k = 0; k < Graph::cycleSlots; ++k) expected += "-1 -1 -1 \n";
  EXPECT_EQ(out, expected);
}

TEST(Graph, CycleSearchKeepsTwentyCycles) {
  // 25 triangles joined in a row by single bonds: 25 rings, of which 20 fit.
  Edges edges;
  for (int t = 0; t < 25; ++t) {
    edges.insert(edges.end(), {{3 * t, 3 * t + 1}, {3 * t + 1, 3 * t + 2}, {3 * t + 2, 3 * t}});
    if (t > 0) edges.push_back({3 * t - 1, 3 * t});
  }
  TestGraph g(75, edges);
  std::string out;
  const auto rings = ringsOf(g, &out);
  ASSERT_EQ(rings[0].size(), 20u);
  for (const V& ring : rings[0]) EXPECT_TRUE(ring.size() == 3u && ring[0] % 3 == 0 && ring[2] == ring[0] + 2);
  EXPECT_NE(out.find("All 20 cycle slots are in use: dropping the cycle through "), std::string::npos);
}

TEST(Graph, CycleSearchOfTheExampleDataKeepsSortedDistinctRings) {
  std::ifstream file(testSupport::sourceFile("data/esol.dat"));
  testing::internal::CaptureStdout();
  DataSet data(file, 1, "esol.dat");
  testing::internal::GetCapturedStdout();
  for (int i = 0; i < 60; ++i) {
    Graph& g = *data.molecules[i]->graph;
    g.orderGraph();
    g.loadNeighbours();
    testing::internal::CaptureStdout();
    g.getCycles();
    testing::internal::GetCapturedStdout();
    for (const auto& slots : g.cycles) {
      std::vector<V> kept;
      for (const V& slot : slots) {
        if (slot[0] == -1) continue;
        const V ring(slot.begin(), std::find(slot.begin(), slot.end(), -1));
        EXPECT_TRUE(std::is_sorted(ring.begin(), ring.end()));
        EXPECT_GE(ring.size(), 3u);
        // Consecutive ring members in some order are bonded: each member has two ring neighbours.
        for (int v : ring) {
          int ringNeighbours = 0;
          for (int w : ring) ringNeighbours += g.adjacency[v][w] > 0;
          EXPECT_GE(ringNeighbours, 2) << data.molecules[i]->token;
        }
        EXPECT_EQ(std::find(kept.begin(), kept.end(), ring), kept.end());
        kept.push_back(ring);
      }
    }
    g.unloadGraph();
  }
}

TEST(Graph, CycleSearchStackLimit) {
  // A caterpillar of 30 backbone atoms, each with 38 leaves numbered below it and above
  // the backbone atom before it. The search starts at a leaf of the first group (the
  // farthest from atom 0, a pendant on the last backbone atom); each backbone atom pushes
  // the next one last, pops it first, and leaves its own leaves waiting on the stack.
  Edges edges;
  const int group = 39;
  for (int k = 0; k < 30; ++k) {
    const int spine = 1 + k * group + group - 1;
    for (int leaf = spine - group + 1; leaf < spine; ++leaf) edges.push_back({leaf, spine});
    if (k > 0) edges.push_back({spine - group, spine});
  }
  edges.push_back({0, 30 * group});
  TestGraph g(1 + 30 * group, edges, false);
  EXPECT_EQ(testSupport::fatalMessage([&] { g.graph->getCycles(); }),
            "Graph: the cycle search stack holds at most 1000 nodes\n");
}
