// Atom inputs computed from records: hydrogens from usual valences and charges,
// ring membership, and aromaticity of Kekule rings, single and fused.
#include <gtest/gtest.h>

#include <array>
#include <sstream>
#include <string>
#include <vector>

#include "AtomFeatures.h"
#include "DataSet.h"

namespace {

struct Atom {
  const char* symbol;
  int charge;
};

struct FeatureCase {
  const char* name;
  std::vector<Atom> atoms;
  std::vector<std::array<int, 3>> bonds;  // 0-based atoms, bond type
  // Expected per atom: bonded heavy neighbours, hydrogens, ring, aromatic.
  std::vector<std::array<int, 4>> expected;
};

std::string record(const FeatureCase& s) {
  std::ostringstream r;
  r << "mol\n  test\n\n" << s.atoms.size() << ' ' << s.bonds.size() << "  0  0  0  0  0  0  0  0999 V2000\n";
  for (const Atom& a : s.atoms) r << "    0.0000    0.0000    0.0000 " << a.symbol << "   0  0  0  0  0\n";
  for (const auto& b : s.bonds) r << ' ' << b[0] + 1 << ' ' << b[1] + 1 << ' ' << b[2] << "  0  0  0\n";
  std::vector<int> charged;
  for (size_t i = 0; i < s.atoms.size(); ++i)
    if (s.atoms[i].charge != 0) charged.push_back(static_cast<int>(i));
  if (!charged.empty()) {
    r << "M  CHG  " << charged.size();
    for (int i : charged) r << ' ' << i + 1 << ' ' << s.atoms[i].charge;
    r << '\n';
  }
  r << "M  END\nlabel 0 0\n";
  return r.str();
}

// A ring of carbons (unless told otherwise) closed from the last atom to the first.
std::vector<std::array<int, 3>> ring(const std::vector<int>& types, int first = 0) {
  std::vector<std::array<int, 3>> bonds;
  const int n = static_cast<int>(types.size());
  for (int i = 0; i < n; ++i) bonds.push_back({first + i, first + (i + 1) % n, types[i]});
  return bonds;
}

std::vector<FeatureCase> cases() {
  const Atom C{"C", 0}, N{"N", 0}, O{"O", 0}, S{"S", 0};
  std::vector<FeatureCase> all;
  all.push_back({"benzene", {C, C, C, C, C, C}, ring({2, 1, 2, 1, 2, 1}), {}});
  all.back().expected.assign(6, {2, 1, 1, 1});
  all.push_back({"pyridine", {N, C, C, C, C, C}, ring({2, 1, 2, 1, 2, 1}),
                   {{2, 0, 1, 1}, {2, 1, 1, 1}, {2, 1, 1, 1}, {2, 1, 1, 1}, {2, 1, 1, 1}, {2, 1, 1, 1}}});
  all.push_back({"pyrrole", {N, C, C, C, C}, ring({1, 2, 1, 2, 1}),
                   {{2, 1, 1, 1}, {2, 1, 1, 1}, {2, 1, 1, 1}, {2, 1, 1, 1}, {2, 1, 1, 1}}});
  all.push_back({"thiophene", {S, C, C, C, C}, ring({1, 2, 1, 2, 1}),
                   {{2, 0, 1, 1}, {2, 1, 1, 1}, {2, 1, 1, 1}, {2, 1, 1, 1}, {2, 1, 1, 1}}});
  all.push_back({"cyclopentadiene (CH2 breaks it)", {C, C, C, C, C}, ring({1, 2, 1, 2, 1}),
                   {{2, 2, 1, 0}, {2, 1, 1, 0}, {2, 1, 1, 0}, {2, 1, 1, 0}, {2, 1, 1, 0}}});
  all.push_back({"cyclohexane", {C, C, C, C, C, C}, ring({1, 1, 1, 1, 1, 1}), {}});
  all.back().expected.assign(6, {2, 2, 1, 0});
  // Kekule form whose fusion bond is single: the right ring alone is not
  // aromatic (its fusion atoms' double bonds leave it), the pair is.
  {
    FeatureCase s{"naphthalene", std::vector<Atom>(10, C), ring({2, 1, 2, 1, 2, 1}), {}};
    for (const auto& b : std::vector<std::array<int, 3>>{{5, 6, 1}, {6, 7, 2}, {7, 8, 1}, {8, 9, 2}, {9, 0, 1}})
      s.bonds.push_back(b);
    s.expected = {{3, 0, 1, 1}, {2, 1, 1, 1}, {2, 1, 1, 1}, {2, 1, 1, 1}, {2, 1, 1, 1},
                  {3, 0, 1, 1}, {2, 1, 1, 1}, {2, 1, 1, 1}, {2, 1, 1, 1}, {2, 1, 1, 1}};
    all.push_back(s);
  }
  // 2-pyridone: the ring carbonyl gives no electron, the NH two.
  {
    FeatureCase s{"2-pyridone", {N, C, C, C, C, C, O}, ring({1, 1, 2, 1, 2, 1}), {}};
    s.bonds.push_back({1, 6, 2});
    s.expected = {{2, 1, 1, 1}, {3, 0, 1, 1}, {2, 1, 1, 1}, {2, 1, 1, 1},
                  {2, 1, 1, 1}, {2, 1, 1, 1}, {1, 0, 0, 0}};
    all.push_back(s);
  }
  all.push_back({"acetate", {C, C, O, {"O", -1}}, {{0, 1, 1}, {1, 2, 2}, {1, 3, 1}},
                   {{1, 3, 0, 0}, {3, 0, 0, 0}, {1, 0, 0, 0}, {1, 0, 0, 0}}});
  all.push_back({"nitromethane", {C, {"N", 1}, O, {"O", -1}}, {{0, 1, 1}, {1, 2, 2}, {1, 3, 1}},
                   {{1, 3, 0, 0}, {3, 0, 0, 0}, {1, 0, 0, 0}, {1, 0, 0, 0}}});
  all.push_back({"methylammonium", {C, {"N", 1}}, {{0, 1, 1}}, {{1, 3, 0, 0}, {1, 3, 0, 0}}});
  all.push_back({"dimethyl sulfoxide", {C, S, O, C}, {{0, 1, 1}, {1, 2, 2}, {1, 3, 1}},
                   {{1, 3, 0, 0}, {3, 0, 0, 0}, {1, 0, 0, 0}, {1, 3, 0, 0}}});
  all.push_back({"sodium chloride", {{"Na", 1}, {"Cl", -1}}, {}, {{0, 0, 0, 0}, {0, 0, 0, 0}}});
  // Listed hydrogens count as hydrogens, not as neighbours.
  all.push_back({"methanol, hydrogens listed", {C, O, {"H", 0}, {"H", 0}, {"H", 0}, {"H", 0}},
                   {{0, 1, 1}, {0, 2, 1}, {0, 3, 1}, {0, 4, 1}, {1, 5, 1}},
                   {{1, 3, 0, 0}, {1, 1, 0, 0}, {1, 0, 0, 0}, {1, 0, 0, 0}, {1, 0, 0, 0}, {1, 0, 0, 0}}});
  // Aromatic bond types are taken as given.
  all.push_back({"benzene, aromatic bonds", {C, C, C, C, C, C}, ring({4, 4, 4, 4, 4, 4}), {}});
  all.back().expected.assign(6, {2, 1, 1, 1});
  return all;
}

}  // namespace

TEST(AtomFeatures, NeighboursHydrogensRingsAndAromaticity) {
  for (const FeatureCase& c : cases()) {
    SCOPED_TRACE(c.name);
    std::istringstream in("1\n" + record(c));
    testing::internal::CaptureStdout();
    DataSet data(in, 1, "test");
    testing::internal::GetCapturedStdout();
    const AtomFeatures f(*data.molecules[0]);
    ASSERT_EQ(f.degree.size(), c.expected.size());
    for (size_t i = 0; i < c.expected.size(); ++i) {
      SCOPED_TRACE("atom " + std::to_string(i + 1));
      EXPECT_EQ(f.degree[i], c.expected[i][0]);
      EXPECT_EQ(f.hydrogens[i], c.expected[i][1]);
      EXPECT_EQ(f.inRing[i], c.expected[i][2]);
      EXPECT_EQ(f.aromatic[i], c.expected[i][3]);
      EXPECT_EQ(f.charge[i], c.atoms[i].charge);
    }
  }
}

TEST(AtomFeatures, OneHotClampsLargeValues) {
  // Sulphur hexafluoride's centre has six neighbours (past the last degree
  // entry); a doubly charged ion shares the positive entry.
  const Atom F{"F", 0};
  const FeatureCase c{"", {{"S", 0}, F, F, F, F, F, F, {"Cu", 2}},
                  {{0, 1, 1}, {0, 2, 1}, {0, 3, 1}, {0, 4, 1}, {0, 5, 1}, {0, 6, 1}}, {}};
  std::istringstream in("1\n" + record(c));
  testing::internal::CaptureStdout();
  DataSet data(in, 1, "test");
  testing::internal::GetCapturedStdout();
  const AtomFeatures f(*data.molecules[0]);
  int index[AtomFeatures::groups];
  f.oneHot(0, index);
  EXPECT_EQ(index[0], AtomFeatures::degreeWidth - 1);
  EXPECT_EQ(index[1], 0);
  EXPECT_EQ(index[2], 1);
  f.oneHot(7, index);
  EXPECT_EQ(index[0], 0);
  EXPECT_EQ(index[2], 2);
}
