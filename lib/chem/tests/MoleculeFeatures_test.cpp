#include "MoleculeFeatures.h"
#include "Scaffold.h"

#include <GraphMol/SmilesParse/SmilesParse.h>
#include <GraphMol/RWMol.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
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
  EXPECT_TRUE(std::equal(a, a + kMorganWords, b));
  EXPECT_FALSE(std::equal(a, a + kMorganWords, c));
  EXPECT_GT(bitCount(c), 0);
  // Hexane's four CH2 groups share one radius-0 environment: a count, not a bit.
  std::vector<double> counts(2048);
  morganCounts(*mol("CCCCCC"), counts.data(), 2048);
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
