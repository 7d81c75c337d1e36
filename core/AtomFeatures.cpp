#include "AtomFeatures.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <set>
#include <vector>

#include "Molecule.h"

namespace {

constexpr int kHydrogenCode = 1;  // Molecule::translateU("H")
constexpr int kMaxRingSize = 8;   // larger rings are never aromatic on their own here

// Main-group elements by row and column (boron's to fluorine's): the usual
// valences follow from the column, shifted by the charge to the isoelectronic
// column (N+ takes carbon's, O- fluorine's).
const char* const kMainGroup[4][5] = {{"B", "C", "N", "O", "F"},
                                      {"Al", "Si", "P", "S", "Cl"},
                                      {"Ga", "Ge", "As", "Se", "Br"},
                                      {"In", "Sn", "Sb", "Te", "I"}};

bool isSymbol(int code, const char* symbol) {
  const char* s = Molecule::atomCodeSymbol(code);
  return s != nullptr && std::strcmp(s, symbol) == 0;
}

// Row and column in kMainGroup, false for any other element.
bool mainGroupPlace(int code, int& row, int& column) {
  const char* s = Molecule::atomCodeSymbol(code);
  if (s == nullptr) return false;
  for (row = 0; row < 4; ++row)
    for (column = 0; column < 5; ++column)
      if (std::strcmp(s, kMainGroup[row][column]) == 0) return true;
  return false;
}

// Hydrogens an atom carries beyond its listed bonds: the smallest usual
// valence not below the bonds' order sum, minus that sum (0 for elements
// without usual valences and for atoms already past all of them).
int implicitHydrogens(int code, int charge, int radical, int bondOrderSum) {
  if (code == kHydrogenCode) return 0;
  int row = 0, column = 0;
  if (!mainGroupPlace(code, row, column)) return 0;
  const int shifted = column - charge;
  std::vector<int> valences;
  switch (shifted) {
    case 0: valences = {3}; break;
    case 1: valences = {4}; break;
    case 2: valences = row == 0 ? std::vector<int>{3} : std::vector<int>{3, 5}; break;
    case 3: valences = row == 0 ? std::vector<int>{2} : std::vector<int>{2, 4, 6}; break;
    case 4: valences = row == 3 ? std::vector<int>{1, 3, 5} : std::vector<int>{1}; break;
    default: return 0;
  }
  const int unpaired = radical == 2 ? 1 : (radical == 1 || radical == 3 ? 2 : 0);
  for (int v : valences)
    if (v - unpaired >= bondOrderSum) return v - unpaired - bondOrderSum;
  return 0;
}

struct Bonds {
  std::vector<std::vector<int>> neighbours;  // ascending
  const BondMatrix* types = nullptr;
  int type(int a, int b) const { return (*types)[a][b]; }
};

// Atoms on a cycle: those with a bond that is not a bridge (iterative lowlink search).
std::vector<int> ringAtoms(const Bonds& bonds) {
  const int n = static_cast<int>(bonds.neighbours.size());
  std::vector<int> order(n, -1), low(n, 0), parent(n, -1), next(n, 0), inRing(n, 0);
  int counter = 0;
  for (int start = 0; start < n; ++start) {
    if (order[start] >= 0) continue;
    std::vector<int> stack{start};
    order[start] = low[start] = counter++;
    while (!stack.empty()) {
      const int v = stack.back();
      const std::vector<int>& around = bonds.neighbours[v];
      if (next[v] < static_cast<int>(around.size())) {
        const int w = around[next[v]++];
        if (order[w] < 0) {
          parent[w] = v;
          order[w] = low[w] = counter++;
          stack.push_back(w);
        } else if (w != parent[v]) {
          low[v] = std::min(low[v], order[w]);
        }
        continue;
      }
      stack.pop_back();
      const int p = parent[v];
      if (p < 0) continue;
      low[p] = std::min(low[p], low[v]);
      if (low[v] <= order[p]) inRing[v] = inRing[p] = 1;  // the bond p-v lies on a cycle
    }
  }
  return inRing;
}

// The shortest cycle through bond a-b of at most kMaxRingSize atoms, sorted;
// empty when there is none.
std::vector<int> shortestRing(const Bonds& bonds, int a, int b) {
  const int n = static_cast<int>(bonds.neighbours.size());
  std::vector<int> from(n, -2), depth(n, 0), queue{a};
  from[a] = -1;
  for (size_t head = 0; head < queue.size(); ++head) {
    const int v = queue[head];
    if (depth[v] >= kMaxRingSize - 1) break;
    for (int w : bonds.neighbours[v]) {
      if (from[w] != -2 || (v == a && w == b)) continue;
      from[w] = v;
      depth[w] = depth[v] + 1;
      if (w == b) {
        std::vector<int> ring;
        for (int u = b; u >= 0; u = from[u]) ring.push_back(u);
        std::sort(ring.begin(), ring.end());
        return ring;
      }
      queue.push_back(w);
    }
  }
  return {};
}

bool pullsElectrons(int code) {
  return isSymbol(code, "O") || isSymbol(code, "N") || isSymbol(code, "S");
}

// Pi electrons atom a gives a ring system made of the atoms marked in inSystem;
// -1 when it cannot be part of an aromatic system.
int piElectrons(const Molecule& m, const Bonds& bonds, const AtomFeatures& f, int a,
                const std::vector<char>& inSystem) {
  bool multipleInside = false, outsidePulls = false;
  int multipleOutside = 0;
  for (int w : bonds.neighbours[a]) {
    const int t = bonds.type(a, w);
    if (t != 2 && t != 3) continue;
    if (inSystem[w]) {
      multipleInside = true;
    } else {
      ++multipleOutside;
      outsidePulls = outsidePulls || pullsElectrons(m.nodes[w]->atomCode);
    }
  }
  if (multipleInside) return 1;
  // One exocyclic C=O (pyridone) leaves an empty p orbital; a sulfonyl's two do not.
  if (multipleOutside > 0) return multipleOutside == 1 && outsidePulls ? 0 : -1;
  const int code = m.nodes[a]->atomCode;
  const int q = m.nodes[a]->charge;
  const int connections = f.degree[a] + f.hydrogens[a];
  if (isSymbol(code, "N") || isSymbol(code, "P") || isSymbol(code, "As"))
    return (q == 0 && connections == 3) || q == -1 ? 2 : -1;
  if (isSymbol(code, "O") || isSymbol(code, "S") || isSymbol(code, "Se") || isSymbol(code, "Te"))
    return q == 0 && connections == 2 ? 2 : -1;
  if (isSymbol(code, "C")) return q == -1 ? 2 : (q == 1 ? 0 : -1);
  if (isSymbol(code, "B")) return q == 0 && connections == 3 ? 0 : -1;
  return -1;
}

bool isAromaticSystem(const Molecule& m, const Bonds& bonds, const AtomFeatures& f,
                      const std::vector<int>& atoms, std::vector<char>& inSystem) {
  for (int a : atoms) inSystem[a] = 1;
  int electrons = 0;
  bool candidate = true;
  for (int a : atoms) {
    const int e = piElectrons(m, bonds, f, a, inSystem);
    if (e < 0) {
      candidate = false;
      break;
    }
    electrons += e;
  }
  for (int a : atoms) inSystem[a] = 0;
  return candidate && electrons % 4 == 2;
}

std::vector<int> unite(const std::vector<int>& a, const std::vector<int>& b) {
  std::vector<int> u;
  std::set_union(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(u));
  return u;
}

// Rings that share a bond (two atoms) form one fused system.
bool fused(const std::vector<int>& a, const std::vector<int>& b) {
  std::vector<int> common;
  std::set_intersection(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(common));
  return common.size() >= 2;
}

void markAromatic(const Molecule& m, const Bonds& bonds, AtomFeatures& f) {
  const int n = static_cast<int>(bonds.neighbours.size());
  std::set<std::vector<int>> found;
  for (int a = 0; a < n; ++a) {
    for (int b : bonds.neighbours[a]) {
      if (bonds.type(a, b) == 4) f.aromatic[a] = 1;  // the record says so
      if (b > a && f.inRing[a] && f.inRing[b]) {
        std::vector<int> ring = shortestRing(bonds, a, b);
        if (!ring.empty()) found.insert(std::move(ring));
      }
    }
  }
  const std::vector<std::vector<int>> rings(found.begin(), found.end());
  std::vector<char> inSystem(static_cast<size_t>(n), 0);
  auto test = [&](const std::vector<int>& atoms) {
    if (isAromaticSystem(m, bonds, f, atoms, inSystem))
      for (int a : atoms) f.aromatic[a] = 1;
  };
  // Single rings, then connected sets of fused rings (up to six, and at most
  // kMaxSystems sets per molecule): a fused ring can be aromatic only together
  // with its neighbours (naphthalene's Kekule form with a single fusion bond).
  const int R = static_cast<int>(rings.size());
  for (const std::vector<int>& r : rings) test(r);
  if (R < 2 || R > 64) return;
  std::vector<std::uint64_t> neighbours(static_cast<size_t>(R), 0);
  for (int a = 0; a < R; ++a)
    for (int b = a + 1; b < R; ++b)
      if (fused(rings[a], rings[b])) {
        neighbours[a] |= std::uint64_t{1} << b;
        neighbours[b] |= std::uint64_t{1} << a;
      }
  constexpr int kMaxSystemRings = 6, kMaxSystems = 20000;
  std::set<std::uint64_t> seen;
  std::vector<std::uint64_t> frontier, next;
  for (int a = 0; a < R; ++a) frontier.push_back(std::uint64_t{1} << a);
  int tested = 0;
  for (int size = 2; size <= kMaxSystemRings && !frontier.empty(); ++size) {
    next.clear();
    for (const std::uint64_t set : frontier) {
      std::uint64_t around = 0;
      for (int a = 0; a < R; ++a)
        if (set >> a & 1) around |= neighbours[a];
      around &= ~set;
      for (int b = 0; b < R; ++b) {
        if (!(around >> b & 1)) continue;
        const std::uint64_t grown = set | std::uint64_t{1} << b;
        if (!seen.insert(grown).second) continue;
        if (++tested > kMaxSystems) return;
        std::vector<int> atoms;
        for (int a = 0; a < R; ++a)
          if (grown >> a & 1) atoms = unite(atoms, rings[a]);
        test(atoms);
        next.push_back(grown);
      }
    }
    frontier.swap(next);
  }
}

}  // namespace

AtomFeatures::AtomFeatures(const Molecule& m) {
  const int n = static_cast<int>(m.nodes.size());
  Bonds bonds;
  bonds.types = &m.bondTypes;
  bonds.neighbours.resize(static_cast<size_t>(n));
  degree.assign(static_cast<size_t>(n), 0);
  hydrogens.assign(static_cast<size_t>(n), 0);
  charge.assign(static_cast<size_t>(n), 0);
  aromatic.assign(static_cast<size_t>(n), 0);
  for (int a = 0; a < n; ++a) {
    // Doubled bond orders, so aromatic bonds (type 4) add 1.5 exactly.
    int doubledOrder = 0;
    for (const auto& [b, t] : m.bondTypes.entries(a)) {
      if (b == a || t == 0) continue;
      bonds.neighbours[a].push_back(b);
      doubledOrder += t >= 1 && t <= 3 ? 2 * t : (t == 4 ? 3 : 2);
      if (m.nodes[b]->atomCode == kHydrogenCode) ++hydrogens[a];
      else ++degree[a];
    }
    const Node& node = *m.nodes[a];
    hydrogens[a] += implicitHydrogens(node.atomCode, node.charge, node.radical, doubledOrder / 2);
    charge[a] = node.charge;
  }
  inRing = ringAtoms(bonds);
  markAromatic(m, bonds, *this);
}

void AtomFeatures::oneHot(int i, int* index) const {
  index[0] = std::min(degree[i], degreeWidth - 1);
  index[1] = std::min(hydrogens[i], hydrogenWidth - 1);
  index[2] = charge[i] < 0 ? 0 : (charge[i] == 0 ? 1 : 2);
  index[3] = inRing[i];
  index[4] = aromatic[i];
}
