// The compact orientation store: cells children first, shared sub-graphs kept
// once, counts and the graph tables released after building.
#include <algorithm>
#include <vector>

#include <gtest/gtest.h>

#include "Graph.h"
#include "RootedGraphs.h"
#include "modelFixtures.h"
#include "testSupport.h"

using namespace modelFixtures;

namespace {

TestMolecule chain(int length) {
  TestMolecule m{std::vector<std::string>(static_cast<size_t>(length), "C"), {}, 0.0, 0.0};
  for (int i = 1; i < length; ++i) m.bonds.push_back({i - 1, i, 1});
  return m;
}

// Two sodium ions and an oxalate: three fragments, two of them alike.
TestMolecule oxalate() {
  return {{"Na", "O", "C", "C", "O", "O", "O", "Na"},
          {{1, 2, 1}, {2, 3, 1}, {3, 4, 1}, {2, 5, 2}, {3, 6, 2}}, 0.0, 0.0};
}

}  // namespace

TEST(RootedGraphs, CellsComeChildrenFirstAndSharedSubGraphsOnce) {
  const auto data = loadDataSet({chain(6), oxalate(), bicycle()});
  const std::vector<Molecule*> all = data->pointers();
  // Atom codes: C 0, O 3, Na 11; anything else absent from the vocabulary.
  std::vector<int> table(Molecule::numAtomCodes, -1);
  table[0] = 0;
  table[3] = 1;
  table[11] = 2;
  table[2] = 3;  // N
  const RootedGraphs graphs(all.data(), 3, table, -1);
  ASSERT_EQ(graphs.size(), 3);

  // A chain of L alike atoms: the L end-ward paths and L - 2 inner roots.
  const RootedGraphs::View c = graphs.molecule(0);
  EXPECT_EQ(c.numRoots, 6);
  EXPECT_EQ(c.numCells, 2 * 6 - 2);
  EXPECT_EQ(c.rootCell[0], c.rootCell[5]);

  const RootedGraphs::View o = graphs.molecule(1);
  EXPECT_EQ(o.rootCell[0], o.rootCell[7]);  // the two ions
  EXPECT_EQ(o.attribute[o.rootCell[0]], 2);
  EXPECT_EQ(o.childStart[o.rootCell[0] + 1] - o.childStart[o.rootCell[0]], 0);

  for (int m = 0; m < 3; ++m) {
    const RootedGraphs::View g = graphs.molecule(m);
    EXPECT_EQ(g.childStart[0], 0);
    for (int u = 0; u < g.numCells; ++u) {
      EXPECT_GE(g.attribute[u], 0);
      for (int e = g.childStart[u]; e < g.childStart[u + 1]; ++e) {
        EXPECT_LT(g.childCell[e], u) << "molecule " << m << " cell " << u;
        EXPECT_GT(g.childBond[e], 0);
      }
    }
    // Orientation tables are released once the cells are built.
    EXPECT_TRUE(all[m]->graph->children.empty());
    EXPECT_TRUE(all[m]->graph->order.empty());
  }
  // Pairs: each component's size squared; every path of a chain is one pair.
  EXPECT_EQ(graphs.pairs(), 36 + (36 + 1 + 1) + 100);
  EXPECT_GT(graphs.visits(), graphs.pairs());  // the bicycle's rings give several paths
  EXPECT_LT(graphs.cells(), graphs.pairs());
  EXPECT_EQ(graphs.maxCells(), std::max({graphs.molecule(0).numCells, graphs.molecule(1).numCells,
                                         graphs.molecule(2).numCells}));
  EXPECT_GT(graphs.bytes(), 0u);
}

// A molecule with more cells than the limit is refused by name, before the
// store grows past it; one at the limit is kept.
TEST(RootedGraphs, CellLimitRefusesTheMoleculeByName) {
  const auto data = loadDataSet({chain(6), bicycle()});
  const std::vector<Molecule*> all = data->pointers();
  std::vector<int> table(Molecule::numAtomCodes, 0);
  const int bicycleCells = RootedGraphs(all.data() + 1, 1, table, 0).molecule(0).numCells;
  ASSERT_GT(bicycleCells, 10);  // the chain has 10
  EXPECT_EQ(RootedGraphs(all.data(), 2, table, 0, RootedGraphs::Inputs{}, bicycleCells).maxCells(), bicycleCells);
  EXPECT_EQ(testSupport::fatalMessage([&] { RootedGraphs(all.data(), 2, table, 0, RootedGraphs::Inputs{}, bicycleCells - 1); }),
            "test: molecule 1 (label, 10 atoms): its orientations hold more than " + std::to_string(bicycleCells - 1) +
                " distinct rooted sub-graphs, more than fit in 1 GB with this network\n");
}

// The stored level order: every cell once, a level's cells in cell order, each
// cell one level above its highest child, in every kind of cell.
TEST(RootedGraphs, LevelOrderPutsEachCellOneAboveItsHighestChild) {
  const auto data = loadDataSet({chain(6), oxalate(), bicycle()});
  const std::vector<Molecule*> all = data->pointers();
  std::vector<int> table(Molecule::numAtomCodes, 0);
  RootedGraphs::Inputs summed;
  summed.vocabularySize = 1;
  summed.parentBond = true;
  summed.unorderedChildren = true;
  for (const RootedGraphs::Inputs& inputs : {RootedGraphs::Inputs{}, summed}) {
    const RootedGraphs graphs(all.data(), 3, table, 0, inputs);
    // The chain's end roots see five atoms below them.
    EXPECT_EQ(graphs.molecule(0).numLevels, 6);
    for (int m = 0; m < 3; ++m) {
      const RootedGraphs::View g = graphs.molecule(m);
      std::vector<int> levelOf(static_cast<std::size_t>(g.numCells), -1);
      ASSERT_EQ(g.levelStart[0], 0);
      ASSERT_EQ(g.levelStart[g.numLevels], g.numCells);
      for (int l = 0; l < g.numLevels; ++l) {
        ASSERT_LT(g.levelStart[l], g.levelStart[l + 1]) << "molecule " << m << ": level " << l << " is empty";
        for (int i = g.levelStart[l]; i < g.levelStart[l + 1]; ++i) {
          const int u = g.levelOrder[i];
          ASSERT_EQ(levelOf[u], -1) << "molecule " << m << ": cell " << u << " twice";
          levelOf[u] = l;
          if (i > g.levelStart[l]) {
            EXPECT_LT(g.levelOrder[i - 1], u);
          }
        }
      }
      for (int u = 0; u < g.numCells; ++u) {
        int highest = -1;
        for (int e = g.childStart[u]; e < g.childStart[u + 1]; ++e) highest = std::max(highest, levelOf[g.childCell[e]]);
        EXPECT_EQ(levelOf[u], highest + 1) << "molecule " << m << " cell " << u;
      }
    }
  }
}
