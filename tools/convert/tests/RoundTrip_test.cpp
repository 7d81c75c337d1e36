// SMILES -> tarnelConvert -> the system's own data set reader: the reader
// must hold the same atoms, charges, isotopes and bonds as RDKit does.

#include <gtest/gtest.h>

#include <GraphMol/MolOps.h>
#include <GraphMol/PeriodicTable.h>
#include <GraphMol/SmilesParse/SmilesParse.h>

#include <fstream>
#include <memory>
#include <sstream>

#include "Converter.h"
#include "DataSet.h"
#include "Molecule.h"

using namespace tarnel;

namespace {

// The target stays text, so the CSV receives exactly these characters and the test parses the same
// ones for its comparison.
struct Case {
  const char* smiles;
  const char* target;
};

const Case kCases[] = {
    {"OCC3OC(OCC2OC(OC(C#N)c1ccccc1)C(O)C(O)C2O)C(O)C(O)C3O", "-0.77"},
    {"C[N+](=O)[O-]", "0.26"},
    {"[13CH3]C([2H])([2H])O", "1.5"},
    {"[Na+].[O-]C(=O)c1ccccc1", "0.93"},  // two components
    {"Clc1ccc(cc1)S(=O)(=O)[NH-]", "-2.1"},
    {"FC(F)(F)c1ccc2[nH]ccc2c1", "-3.5"},
    // 120 atoms and 120 bonds: the counts must stay two words.
    {"C1CCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCC1",
     "-8"},
};

// RDKit's view of a case, prepared as the converter prepares it.
std::unique_ptr<RDKit::RWMol> rdkitMolecule(const std::string& smiles, const RecordSettings& s) {
  // The parser sanitises by default, so aromaticity is already perceived before the hydrogens and
  // bond types are adjusted below.
  std::unique_ptr<RDKit::RWMol> mol(RDKit::SmilesToMol(smiles));
  if (s.explicitH)
    RDKit::MolOps::addHs(*mol);
  else {
    RDKit::MolOps::RemoveHsParameters hydrogens;
    hydrogens.removeIsotopes = true;  // deuterium goes as any hydrogen does
    RDKit::MolOps::removeHs(*mol, hydrogens);
  }
  // The second argument also clears the aromatic flags, so that expectedBondType sees plain single
  // and double bonds.
  if (!s.aromatic) RDKit::MolOps::Kekulize(*mol, true);
  return mol;
}

// Gives the bond code the reader should hold. The aromatic flag is tested first, since in aromatic
// mode it decides over the stored bond type. Bond types without a case of their own count as
// single.
int expectedBondType(const RDKit::Bond& b, const RecordSettings& s) {
  if (s.aromatic && b.getIsAromatic()) return 4;
  switch (b.getBondType()) {
    case RDKit::Bond::DOUBLE: return 2;
    case RDKit::Bond::TRIPLE: return 3;
    case RDKit::Bond::AROMATIC: return 4;
    default: return 1;
  }
}

// Writes the cases to a CSV, converts it, loads the result with the data set reader and compares
// each molecule with RDKit's view of the same SMILES. The tag goes into the file names, so runs
// with different settings do not overwrite each other's files.
void roundTrip(const RecordSettings& settings, const std::string& tag) {
  const std::string dir = ::testing::TempDir() + "convert_roundtrip_" + tag;
  const std::string csv = dir + ".csv";
  {
    // The inner scope closes and flushes this file before convert opens it.
    std::ofstream out(csv);
    out << "smiles,y\n";
    for (const Case& c : kCases) out << '"' << c.smiles << "\"," << c.target << '\n';
  }
  ConvertOptions o;
  o.input = csv;
  o.output = dir + ".dat";
  o.index = o.output + ".ids";
  o.targetCol = "y";
  o.record = settings;
  std::ostringstream report;
  const ConvertSummary summary = convert(o, report);
  const int n = static_cast<int>(std::size(kCases));
  // A skipped row would shift the ones after it, and the loop below pairs molecule m with case m
  // by position. ASSERT therefore leaves the function here.
  ASSERT_EQ(summary.converted, n) << report.str();

  std::ifstream in(o.output);
  const DataSet data(in, 0, o.output);
  ASSERT_EQ(data.numMolecules, n);
  const RDKit::PeriodicTable* table = RDKit::PeriodicTable::getTable();
  for (int m = 0; m < n; ++m) {
    SCOPED_TRACE(kCases[m].smiles);
    const Molecule& read = *data.molecules[m];
    const std::unique_ptr<RDKit::RWMol> mol = rdkitMolecule(kCases[m].smiles, settings);
    // The sizes are asserted first because the checks below index the reader's arrays with RDKit's
    // atom numbers.
    ASSERT_EQ(read.numAtoms, static_cast<int>(mol->getNumAtoms()));
    ASSERT_EQ(read.numBonds, static_cast<int>(mol->getNumBonds()));
    for (const RDKit::Atom* atom : mol->atoms()) {
      const Node& node = *read.nodes[atom->getIdx()];
      EXPECT_EQ(node.atomCode, Molecule::translateU(atom->getSymbol())) << "atom " << atom->getIdx();
      EXPECT_EQ(node.charge, atom->getFormalCharge()) << "atom " << atom->getIdx();
      // RDKit stores isotope 0 when none was given, which means no difference and must not be
      // subtracted from. A 13C atom gives 13 - 12 = 1.
      const int massDiff = atom->getIsotope() == 0
                               ? 0
                               : static_cast<int>(atom->getIsotope()) -
                                     table->getMostCommonIsotope(atom->getAtomicNum());
      EXPECT_EQ(node.massDiff, massDiff) << "atom " << atom->getIdx();
    }
    // Each bond fills two cells of the symmetric matrix, so the three bonds of nitromethane make
    // six entries. Checking RDKit's bonds one by one would miss an extra bond; this count catches
    // it.
    int listed = 0;
    for (const auto& row : read.bondTypes)
      for (int t : row) listed += t != 0;
    EXPECT_EQ(listed, 2 * read.numBonds);  // nothing but RDKit's bonds
    for (const RDKit::Bond* bond : mol->bonds()) {
      const unsigned a = bond->getBeginAtomIdx(), b = bond->getEndAtomIdx();
      EXPECT_EQ(read.bondTypes[a][b], expectedBondType(*bond, settings)) << a << "-" << b;
      EXPECT_EQ(read.bondTypes[b][a], read.bondTypes[a][b]);
    }
    // Exact equality is intended: the target text must reach the reader as the same double that
    // the original text gives.
    EXPECT_EQ(read.rawTarget, std::stod(kCases[m].target));
  }
}

TEST(RoundTrip, HeavyAtomsKekule) { roundTrip({}, "default"); }

// Both options are switched on together, so added hydrogens and type 4 bonds are checked in the
// same file.
TEST(RoundTrip, ExplicitHydrogensAromatic) {
  RecordSettings s;
  s.explicitH = true;
  s.aromatic = true;
  roundTrip(s, "explicit_aromatic");
}

// The bundled esol.dat rebuilt from esol.csv, both read by the system's reader:
// every molecule's atoms, charges, isotopes, bonds and target agree.
TEST(RoundTrip, EsolRebuildMatchesBundledFile) {
  // The record settings stay at their defaults, so the bundled file is compared with what a plain
  // conversion produces.
  ConvertOptions o;
  o.input = TARNEL_SOURCE_DIR "/data/esol.csv";
  o.output = ::testing::TempDir() + "convert_roundtrip_esol.dat";
  o.index = o.output + ".ids";
  o.targetCol = "measured log solubility in mols per litre";
  std::ostringstream report;
  // Molecules are paired by position below, so a single row lost here would misalign the rest.
  ASSERT_EQ(convert(o, report).converted, 1128) << report.str();

  std::ifstream bundledIn(TARNEL_SOURCE_DIR "/data/esol.dat");
  std::ifstream rebuiltIn(o.output);
  const DataSet bundled(bundledIn, 0, "esol.dat");
  const DataSet rebuilt(rebuiltIn, 0, o.output);
  ASSERT_EQ(rebuilt.numMolecules, bundled.numMolecules);
  int differing = 0;
  for (int m = 0; m < bundled.numMolecules; ++m) {
    const Molecule& a = *bundled.molecules[m];
    const Molecule& b = *rebuilt.molecules[m];
    // The atom counts are compared first, and a mismatch keeps the node loop from running, so the
    // loop cannot index past the shorter molecule.
    bool same = a.numAtoms == b.numAtoms && a.numBonds == b.numBonds && a.bondTypes == b.bondTypes &&
                a.rawTarget == b.rawTarget;
    for (int i = 0; same && i < a.numAtoms; ++i) {
      const Node& x = *a.nodes[i];
      const Node& y = *b.nodes[i];
      same = x.atomCode == y.atomCode && x.charge == y.charge && x.massDiff == y.massDiff &&
             x.radical == y.radical;
    }
    // Adds a failure for each molecule that differs and carries on, so one run names them all.
    if (!same) ADD_FAILURE() << "molecule " << m << " differs";
    differing += !same;
  }
  EXPECT_EQ(differing, 0);
}

}  // namespace
