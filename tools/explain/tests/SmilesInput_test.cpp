// A converted SMILES keeps RDKit's atoms in the record's order (what the
// pictures rely on), with and without hydrogens as atoms; a record rebuilt as
// an RDKit molecule is the same molecule; bad rows keep their reason.
#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <utility>

#include <GraphMol/SmilesParse/SmilesWrite.h>
#include <GraphMol/SmilesParse/SmilesParse.h>

#include "Console.h"
#include "RecordMolecule.h"
#include "SmilesInput.h"
#include "Tarnel.h"

using namespace tarnel;

namespace {

// Collects connected atom pairs, smaller index first, as a set, so that the order in which bonds
// are listed does not matter.
std::set<std::pair<int, int>> recordBonds(const Molecule& m) {
  std::set<std::pair<int, int>> bonds;
  for (int a = 0; a < m.numAtoms; ++a)
    for (int b = a + 1; b < m.numAtoms; ++b)
      if (m.bondTypes[a][b] > 0) bonds.insert({a, b});
  return bonds;
}

// Sorts the two ends of a bond, because RDKit's begin atom may have the higher index; without
// this, equal bonds could compare as different.
std::set<std::pair<int, int>> rdkitBonds(const RDKit::ROMol& mol) {
  std::set<std::pair<int, int>> bonds;
  for (const RDKit::Bond* b : mol.bonds()) {
    const int i = static_cast<int>(b->getBeginAtomIdx()), j = static_cast<int>(b->getEndAtomIdx());
    bonds.insert({std::min(i, j), std::max(i, j)});
  }
  return bonds;
}

// Brings a hand-written SMILES into RDKit's own spelling, so that the comparison below is about
// the molecule and not about how it was typed.
std::string canonical(const std::string& smiles) {
  std::unique_ptr<RDKit::RWMol> mol(RDKit::SmilesToMol(smiles));
  return RDKit::MolToSmiles(*mol);
}

}  // namespace

// Calls convertSmiles directly, with no file or model involved, and runs each SMILES with both
// hydrogen settings.
TEST(SmilesInput, AtomsOfTheDrawnMoleculeAreTheRecordsInOrder) {
  // Explicit hydrogens in the SMILES, a salt, charges, aromatic rings.
  const char* smiles[] = {"[H]OC([H])([H])c1ccccc1", "CC(=O)[O-].[Na+]", "c1ccncc1C(Cl)Br", "OCC(N)C(=O)O"};
  std::ostringstream quiet;
  // Catches the text that the conversion sends to the console. Declared after the stream it writes
  // to, so it is destroyed first.
  const ConsoleRedirect redirect(quiet);
  for (bool explicitH : {false, true}) {
    for (const char* s : smiles) {
      SCOPED_TRACE(std::string(s) + (explicitH ? ", hydrogens as atoms" : ""));
      RecordSettings settings;
      settings.explicitH = explicitH;
      // The null logP text asks for a computed value; the row number and label play no part in the
      // checks.
      const InputMolecule m = convertSmiles(3, "x", s, nullptr, settings);
      ASSERT_TRUE(m.ok()) << m.status;
      ASSERT_EQ(m.drawn->getNumAtoms(), static_cast<unsigned>(m.molecule->numAtoms));
      for (int a = 0; a < m.molecule->numAtoms; ++a)
        EXPECT_EQ(m.drawn->getAtomWithIdx(static_cast<unsigned>(a))->getSymbol(),
                  Tarnel::unTranslateU(m.molecule->nodes[a]->atomCode));
      EXPECT_EQ(rdkitBonds(*m.drawn), recordBonds(*m.molecule));

      const auto rebuilt = recordToRdkit(*m.molecule);
      EXPECT_EQ(rdkitBonds(*rebuilt), recordBonds(*m.molecule));
      // Only heavy-atom records can match here, since canonical() drops the hydrogens that the
      // other setting keeps as atoms.
      if (!explicitH) {
        EXPECT_EQ(RDKit::MolToSmiles(*rebuilt), canonical(s));
      }
    }
  }
}

// A bad SMILES or logP has to come back as a status with no molecule, not as an exception, or one
// bad row would end a whole read.
TEST(SmilesInput, BadRowsKeepTheirReason) {
  struct Case {
    const char* smiles;
    const char* logP;
    const char* reason;
  };
  const Case cases[] = {{"", nullptr, "empty SMILES"},
                        {"C1CC", nullptr, "cannot parse SMILES"},
                        {"c1cccc1", nullptr, "RDKit cannot sanitise it"},
                        {"CCO", "high", "logP \"high\" is not a number"}};
  std::ostringstream quiet;
  const ConsoleRedirect redirect(quiet);
  for (const Case& c : cases) {
    const std::string logP = c.logP ? c.logP : "";
    // Null and empty logP text mean different things, so the cases without a logP pass a null
    // pointer and not the empty string.
    const InputMolecule m = convertSmiles(0, "", c.smiles, c.logP ? &logP : nullptr, RecordSettings());
    EXPECT_FALSE(m.ok()) << c.smiles;
    EXPECT_NE(m.status.find(c.reason), std::string::npos) << c.smiles << ": " << m.status;
    EXPECT_EQ(m.molecule, nullptr);
  }
}
