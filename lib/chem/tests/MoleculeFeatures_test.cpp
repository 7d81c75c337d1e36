#include "CsvReader.h"
#include "MoleculeFeatures.h"
#include "Scaffold.h"

// RDKit exports BCUT2D but declares it only for code built with Eigen.
#ifndef RDK_HAS_EIGEN3
#define RDK_HAS_EIGEN3
#include <GraphMol/Descriptors/BCUT.h>
#undef RDK_HAS_EIGEN3
#else
#include <GraphMol/Descriptors/BCUT.h>
#endif
#include <GraphMol/PartialCharges/GasteigerCharges.h>
#include <GraphMol/SmilesParse/SmilesParse.h>
#include <GraphMol/RWMol.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <memory>

using namespace tarnel;

namespace {
std::unique_ptr<RDKit::RWMol> mol(const std::string& smiles) {
  return std::unique_ptr<RDKit::RWMol>(RDKit::SmilesToMol(smiles));
}
int bitCount(const std::uint64_t* w) {
  int c = 0;
  for (int i = 0; i < kMorganWords; ++i) c += __builtin_popcountll(w[i]);
  return c;
}
// An unknown name gives names.size(), one past the last valid index of a descriptor row.
std::size_t at(const std::string& name) {
  const auto& names = descriptorNames();
  return static_cast<std::size_t>(std::find(names.begin(), names.end(), name) - names.begin());
}
}  // namespace

TEST(MoleculeFeatures, FingerprintsDependOnTheMoleculeNotItsSpelling) {
  std::uint64_t a[kMorganWords], b[kMorganWords], c[kMorganWords];
  morganBits(*mol("OCC"), a);
  morganBits(*mol("CCO"), b);
  morganBits(*mol("c1ccccc1O"), c);
  // OCC and CCO are ethanol written from either end, so all words must match.
  EXPECT_TRUE(std::equal(a, a + kMorganWords, b));
  EXPECT_FALSE(std::equal(a, a + kMorganWords, c));
  EXPECT_GT(bitCount(c), 0);
  // Hexane's four CH2 groups share one radius-0 environment: a count, not a bit.
  std::vector<double> counts(2048);
  morganCounts(*mol("CCCCCC"), counts.data(), 2048);
  // The two CH3 ends count 2, and wider environments split the CH2 groups into pairs, so 4 is the
  // largest count.
  EXPECT_DOUBLE_EQ(*std::max_element(counts.begin(), counts.end()), 4.0);
}

TEST(MoleculeFeatures, DescriptorsOfKnownMolecules) {
  const auto& names = descriptorNames();
  ASSERT_GT(names.size(), 100u);
  std::vector<double> v(names.size());
  descriptors(*mol("c1ccccc1O"), v.data());  // phenol
  ASSERT_LT(at("NumAromaticRings"), names.size());
  EXPECT_DOUBLE_EQ(v[at("NumAromaticRings")], 1.0);
  EXPECT_NEAR(v[at("tpsa")], 20.23, 0.01);
  EXPECT_NEAR(v[at("amw")], 94.113, 0.01);
  EXPECT_DOUBLE_EQ(v[at("MQN1")], 6.0);  // carbons
  // copyOut() marks missing values with NaN, so a block shorter than its names would fail here.
  for (std::size_t i = 0; i < v.size(); ++i) EXPECT_TRUE(std::isfinite(v[i])) << names[i];
}

TEST(MoleculeFeatures, TheWiderDescriptorsAgreeWithRdkitsOwn) {
  // Aspirin; the expected values are those of RDKit's Python descriptors.
  const auto& names = extraDescriptorNames();
  std::vector<double> v(names.size());
  extraDescriptors(*mol("CC(=O)Oc1ccccc1C(=O)O"), v.data());
  const auto value = [&](const std::string& name) {
    const auto i = std::find(names.begin(), names.end(), name);
    EXPECT_NE(i, names.end()) << name;
    return i == names.end() ? NAN : v[static_cast<std::size_t>(i - names.begin())];
  };
  const std::pair<const char*, double> expected[] = {
      {"BCUT2D_MWHI", 16.5361}, {"BCUT2D_CHGLO", -2.0311}, {"MaxPartialCharge", 0.3390},
      {"MinPartialCharge", -0.4775}, {"MaxAbsPartialCharge", 0.4775}, {"MinAbsPartialCharge", 0.3390},
      {"fr_ester", 1}, {"fr_COO", 1}, {"fr_benzene", 1}, {"fr_C_O", 2}, {"fr_halogen", 0}};
  for (const auto& [name, x] : expected) EXPECT_NEAR(value(name), x, 1e-4) << name;
  // A lone atom has no BCUT matrix worth the name: missing values, not a crash.
  std::vector<double> single(names.size());
  extraDescriptors(*mol("[Na+]"), single.data());
  std::vector<double> autocorrelation(kAutocorrelationCount);
  autocorrelations(*mol("[Na+]"), autocorrelation.data());
}

TEST(MoleculeFeatures, EStateDescriptorsAgreeWithRdkitsOwn) {
  // RDKit's Python EState descriptors (Descriptors._descList) of these molecules, in
  // estateDescriptorNames() order: a salt's lone ion has no intrinsic state and
  // no distance to the other fragment.
  const struct {
    const char* smiles;
    double values[kEStateCount];
  } cases[] = {
      {"CC(=O)Oc1ccccc1C(=O)O",
       {10.611948223733938, -1.1140277777777776, 10.611948223733938, 0.01601851851851821, 11.938610575903699,
        11.312963324980901, 0, 0, 19.056471336613843, 12.13273413692322, 0, 4.7368629538000491, 5.1065273948407057,
        9.5890743681436437, 0, 4.6868981481481473, 21.184767573696142, 8.6872430083144359, -0.01601851851851821,
        -1.5758796296296289, 5.978792517006803, 0, 1.2208635676492818, 0, 0}},
      {"CC(=O)[O-].[Na+]",
       {8.8888888888888893, -1.0833333333333333, 8.8888888888888893, 0, 5.9693052879518493, 29.557286032607934, 0,
        6.9237371996906241, 0, 0, 0, 0, 9.9010645789125284, 0, 0, 0, 8.8888888888888893, 8.8888888888888893, 0,
        -1.0833333333333333, 0, 0, 0.9722222222222221, 0, 0}},
      {"Clc1ccc(Br)cc1S(N)(=O)=O",
       {10.878425925925926, -3.7179398148148146, 10.878425925925926, 0.070794753086419471, 10.023291153407584,
        9.918116789259102, 4.4727195158324138, 0, 12.13273413692322, 6.0663670684616102, 0, 15.929943897949348,
        16.739913627840458, 8.4177969843289375, 0, 22.378078703703704, -0.070794753086419471, 5.0190740740740756, 0,
        0, 4.4583950617283952, 0, 0, -3.7179398148148146, 8.7109645061728394}},
      {"C[N+](C)(C)CCO",
       {8.3862500000000004, 0.28125, 8.3862500000000004, 0.28125, 0, 6.606881964512918, 0, 11.027787263607198, 0, 0,
        0, 21.143015948031568, 5.1065273948407057, 0, 0, 0.84375, 0, 8.3862500000000004, 0, 0, 0, 0,
        1.1145833333333335, 6.1554166666666674, 0}},
  };
  ASSERT_EQ(estateDescriptorNames().size(), static_cast<std::size_t>(kEStateCount));
  for (const auto& c : cases) {
    double v[kEStateCount];
    estateDescriptors(*mol(c.smiles), v);
    for (int i = 0; i < kEStateCount; ++i)
      EXPECT_NEAR(v[i], c.values[i], 1e-9) << c.smiles << ": " << estateDescriptorNames()[static_cast<std::size_t>(i)];
  }
}

namespace {
// The BCUT eigenvalues and charge extremes as RDKit computes them from the
// molecule alone, each in a fresh molecule: what the shared Crippen
// contributions and charges must reproduce bit for bit, or trained trees
// would see other inputs.
std::vector<double> bcutAndChargesFromScratch(const std::string& smiles) {
  std::vector<double> v(12, NAN);
  try {
    const std::vector<double> b = RDKit::Descriptors::BCUT2D(*mol(smiles));
    std::copy(b.begin(), b.end(), v.begin());
  } catch (const std::exception&) {
  }
  const auto m = mol(smiles);
  std::vector<double> q(m->getNumAtoms());
  try {
    RDKit::computeGasteigerCharges(*m, q);
  } catch (const std::exception&) {
    return v;
  }
  double hi = -HUGE_VAL, lo = HUGE_VAL;
  for (double c : q)
    if (std::isfinite(c)) hi = std::max(hi, c), lo = std::min(lo, c);
  if (hi >= lo) v[8] = hi, v[9] = lo, v[10] = std::max(std::abs(hi), std::abs(lo)), v[11] = std::min(std::abs(hi), std::abs(lo));
  return v;
}

bool sameBits(double a, double b) { return std::isnan(a) ? std::isnan(b) : std::memcmp(&a, &b, sizeof a) == 0; }
}  // namespace

TEST(MoleculeFeatures, SharedIntermediatesGiveTheSameBitsAsRdkitFromScratch) {
  std::vector<std::string> smiles = {"[Na+]", "C", "[Zn++].CC(=C)C([O-])=O", "[H][H]", "*C", "O=[Se]=O"};
  std::ifstream in(TARNEL_SOURCE_DIR "/data/aqsoldb.csv");
  ASSERT_TRUE(in) << "data/aqsoldb.csv";
  CsvReader reader(in);
  CsvRow row;
  ASSERT_TRUE(reader.readRow(row));
  const std::size_t column = static_cast<std::size_t>(std::find(row.fields.begin(), row.fields.end(), "SMILES") - row.fields.begin());
  // Every 25th molecule: about 400, salts, metals and charges among them.
  for (long i = 0; reader.readRow(row); ++i)
    if (i % 25 == 0 && column < row.fields.size()) smiles.push_back(row.fields[column]);
  const std::size_t nDescriptors = descriptorNames().size();
  std::vector<double> v(nDescriptors + extraDescriptorNames().size());
  int compared = 0;
  for (const std::string& s : smiles) {
    const auto m = mol(s);
    if (!m) continue;
    ++compared;
    descriptors(*m, v.data());  // first, as the trees' features are computed
    extraDescriptors(*m, v.data() + nDescriptors);
    const std::vector<double> expected = bcutAndChargesFromScratch(s);
    for (std::size_t k = 0; k < expected.size(); ++k)
      EXPECT_TRUE(sameBits(v[nDescriptors + k], expected[k]))
          << s << ": " << extraDescriptorNames()[k] << " " << v[nDescriptors + k] << " vs " << expected[k];
  }
  EXPECT_GT(compared, 350);
}

TEST(Scaffold, SideChainsGoRingsAndLinkersStay) {
  struct Case {
    const char* smiles;
    const char* scaffold;
  };
  const Case cases[] = {
      {"CCc1ccccc1O", "c1ccccc1"},
      {"Oc1ccccc1", "c1ccccc1"},
      {"c1ccccc1CCC1CCNCC1", "c1ccc(CCC2CCNCC2)cc1"},
      {"CCCCO", ""},  // acyclic: one group of their own
  };
  for (const Case& c : cases) EXPECT_EQ(murckoScaffold(*mol(c.smiles)), c.scaffold) << c.smiles;
}
