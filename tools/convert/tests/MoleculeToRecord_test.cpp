/*
 * Parses short SMILES strings, runs them through moleculeToRecord and compares the resulting
 * record with fixed expectations. The shared path is convertSmiles, which hands over an
 * unsanitised molecule and returns the refusal text, the record and the logP together. An empty
 * refusal text means success, so tests that go on to index atoms or bonds mostly assert it first.
 * Small helpers flatten a record into a symbol string or a list of bond types, so that one
 * comparison covers content and order.
 */
#include "MoleculeToRecord.h"

#include <gtest/gtest.h>

#include <GraphMol/SmilesParse/SmilesParse.h>

#include <memory>

namespace {

struct Converted {
  std::string why;
  Record record;
  double logP = 0;
};

// Sanitising is switched off in the parser so that moleculeToRecord meets the raw molecule and its
// own refusals can be tested.
Converted convertSmiles(const std::string& smiles, RecordSettings settings = {}, bool computeLogP = true) {
  RDKit::SmilesParserParams params;
  params.sanitize = false;
  std::unique_ptr<RDKit::RWMol> mol(RDKit::SmilesToMol(smiles, params));
  // EXPECT, since ASSERT needs a function returning void. After a failed parse the caller gets an
  // empty record with an empty reason, and the test is already marked as failed.
  EXPECT_TRUE(mol) << smiles;
  Converted c;
  if (mol) c.why = moleculeToRecord(*mol, settings, computeLogP, c.logP, c.record);
  return c;
}

// A space follows each symbol, the last one too, so expected strings end in a space and two-letter
// symbols cannot run into their neighbours.
std::string symbols(const Record& r) {
  std::string s;
  for (const RecordAtom& a : r.atoms) s += a.symbol + " ";
  return s;
}

std::vector<int> bondTypes(const Record& r) {
  std::vector<int> t;
  for (const RecordBond& b : r.bonds) t.push_back(b.type);
  return t;
}

TEST(MoleculeToRecord, HeavyAtomsAndKekuleBondsByDefault) {
  const Converted c = convertSmiles("c1ccccc1O");
  ASSERT_EQ(c.why, "");
  EXPECT_EQ(symbols(c.record), "C C C C C C O ");
  const std::vector<int> types = bondTypes(c.record);
  // Phenol has seven bonds: the ring alternates three double and three single ones, and the C-O
  // bond is the fourth single.
  EXPECT_EQ(std::count(types.begin(), types.end(), 2), 3);
  EXPECT_EQ(std::count(types.begin(), types.end(), 1), 4);
  // Bonds keep RDKit's order and its 1-based atom numbers.
  EXPECT_EQ(c.record.bonds.front().first, 1);
  EXPECT_EQ(c.record.bonds.front().second, 2);
  // The ring closure comes last, after the C-O bond, and runs from atom 6 back to atom 1.
  EXPECT_EQ(c.record.bonds.back().first, 6);
  EXPECT_EQ(c.record.bonds.back().second, 1);
}

TEST(MoleculeToRecord, AromaticModeWritesType4) {
  RecordSettings aromatic;
  aromatic.aromatic = true;
  const Converted c = convertSmiles("c1ccccc1O", aromatic);
  ASSERT_EQ(c.why, "");
  EXPECT_EQ(bondTypes(c.record), (std::vector<int>{4, 4, 4, 4, 4, 1, 4}));
}

TEST(MoleculeToRecord, ExplicitHydrogensAreAtoms) {
  RecordSettings withH;
  withH.explicitH = true;
  const Converted c = convertSmiles("CCO", withH);
  ASSERT_EQ(c.why, "");
  EXPECT_EQ(symbols(c.record), "C C O H H H H H H ");
  // Nine atoms without a ring make eight bonds: two between heavy atoms and six to hydrogens.
  EXPECT_EQ(c.record.bonds.size(), 8u);
  // Hydrogens written in the SMILES are removed without the option.
  EXPECT_EQ(symbols(convertSmiles("[H]OC([H])([H])C").record), "O C C ");
}

TEST(MoleculeToRecord, ChargesIsotopesAndRadicals) {
  const Converted nitro = convertSmiles("C[N+](=O)[O-]");
  ASSERT_EQ(nitro.why, "");
  EXPECT_EQ(nitro.record.atoms[1].charge, 1);
  EXPECT_EQ(nitro.record.atoms[3].charge, -1);

  const Converted labelled = convertSmiles("[13CH3][2H]");  // isotopic hydrogen stays an atom
  ASSERT_EQ(labelled.why, "");
  EXPECT_EQ(symbols(labelled.record), "C H ");
  // The difference is counted from the common isotope: 13 - 12 = 1 for this carbon.
  EXPECT_EQ(labelled.record.atoms[0].massDiff, 1);
  EXPECT_EQ(labelled.record.atoms[1].massDiff, 1);

  const Converted ion = convertSmiles("[Fe+3]");
  EXPECT_EQ(ion.record.atoms[0].charge, 3);

  const Converted radical = convertSmiles("C[CH2]");
  // The value is a spin multiplicity, not a count of electrons: one unpaired electron gives 2.
  EXPECT_EQ(radical.record.atoms[1].radical, 2);
}

TEST(MoleculeToRecord, CrippenLogPOnlyWhenAsked) {
  Converted c = convertSmiles("CCO");
  EXPECT_NEAR(c.logP, -0.0014, 1e-4);
  // Hydrogens in the output change nothing: Crippen counts them anyway.
  RecordSettings withH;
  withH.explicitH = true;
  EXPECT_NEAR(convertSmiles("CCO", withH).logP, -0.0014, 1e-4);
  // With the flag off, logP must still hold the 0 it started with.
  c = convertSmiles("CCO", {}, false);
  EXPECT_EQ(c.logP, 0);
}

TEST(MoleculeToRecord, RefusalsSayWhy) {
  struct Case {
    const char* smiles;
    const char* reasonPart;
  };
  // Each case pairs an input with a fragment of the expected reason, so the rest of the wording
  // may change freely. The ring of five aromatic carbons fails because an odd number of atoms
  // cannot be paired off into double bonds.
  const Case cases[] = {
      {"[Xe]", "element Xe"},
      {"C*", "element *"},
      {"c1cccc1", "sanitise"},
      {"C[N](C)(C)(C)C", "sanitise"},  // five bonds on a neutral nitrogen
      {"", "no atoms"},
  };
  for (const Case& k : cases) {
    const Converted c = convertSmiles(k.smiles);
    EXPECT_NE(c.why.find(k.reasonPart), std::string::npos) << k.smiles << ": " << c.why;
  }
}

TEST(MoleculeToRecord, TwoDimensionalCoordinatesForSmiles) {
  const Converted c = convertSmiles("CCO");
  ASSERT_EQ(c.record.atoms.size(), 3u);
  // Positions left at zero would make the two ends of the chain coincide, so this shows that a
  // layout was computed.
  EXPECT_NE(c.record.atoms[0].x, c.record.atoms[2].x);
  for (const RecordAtom& a : c.record.atoms) EXPECT_EQ(a.z, 0);
}

TEST(MoleculeToRecord, WithoutCoordinatesOnlyThePositionsDiffer) {
  const std::string smiles = "OC(=O)c1ccccc1[NH3+]";
  const Converted drawn = convertSmiles(smiles);
  RDKit::SmilesParserParams params;
  params.sanitize = false;
  // Parsed here and not through convertSmiles, because the test passes the last argument as false
  // and then inspects the molecule itself.
  std::unique_ptr<RDKit::RWMol> mol(RDKit::SmilesToMol(smiles, params));
  Converted plain;
  plain.why = moleculeToRecord(*mol, {}, true, plain.logP, plain.record, false);
  ASSERT_EQ(plain.why, "");
  // The molecule must not gain a conformer on the way; zeros in the record alone would not show
  // that.
  EXPECT_EQ(mol->getNumConformers(), 0u);
  EXPECT_EQ(plain.logP, drawn.logP);
  EXPECT_EQ(symbols(plain.record), symbols(drawn.record));
  EXPECT_EQ(bondTypes(plain.record), bondTypes(drawn.record));
  ASSERT_EQ(plain.record.atoms.size(), drawn.record.atoms.size());
  for (std::size_t i = 0; i < plain.record.atoms.size(); ++i) {
    const RecordAtom &p = plain.record.atoms[i], &d = drawn.record.atoms[i];
    EXPECT_EQ(p.x, 0);
    EXPECT_EQ(p.y, 0);
    EXPECT_EQ(p.charge, d.charge);
  }
}

}  // namespace

TEST(MoleculeToRecord, StandardizeStepsReadAndWriteInOneOrder) {
  StandardizeSteps steps;
  ASSERT_TRUE(parseStandardize("neutralize,cleanup", steps));
  EXPECT_EQ(standardizeText(steps), "cleanup,neutralize");
  // steps still holds the two steps parsed above, so this also checks that "none" clears earlier
  // ones.
  ASSERT_TRUE(parseStandardize("none", steps));
  EXPECT_FALSE(steps.any());
  for (const char* bad : {"", "cleanup,", "cleanup,cleanup", "tidy", "none,cleanup"})
    EXPECT_FALSE(parseStandardize(bad, steps)) << bad;
}

TEST(MoleculeToRecord, StandardizeStepsChangeTheMolecule) {
  RecordSettings fragment;
  fragment.standardize.largestFragment = true;
  EXPECT_EQ(symbols(convertSmiles("CC(=O)[O-].[Na+]", fragment).record), "C C O O ");
  // Copied from fragment, so both steps apply: the sodium ion is dropped and the remaining acetate
  // loses its charge.
  RecordSettings neutral = fragment;
  neutral.standardize.neutralize = true;
  const Converted acid = convertSmiles("CC(=O)[O-].[Na+]", neutral);
  for (const RecordAtom& a : acid.record.atoms) EXPECT_EQ(a.charge, 0) << a.symbol;

  // In canonical order, the same molecule written two ways gives one record.
  RecordSettings canonical;
  canonical.standardize.canonicalOrder = true;
  const Converted a = convertSmiles("OCC(N)c1ccccc1", canonical), b = convertSmiles("c1ccc(cc1)C(N)CO", canonical);
  EXPECT_EQ(symbols(a.record), symbols(b.record));
  EXPECT_EQ(bondTypes(a.record), bondTypes(b.record));
  // Both bounds are tested so that records of unequal length cannot be overrun; the comparison of
  // bond types above reports that case. Each atom pair is folded into one number, 1-2 becoming
  // 102, which is unambiguous for ten atoms.
  for (std::size_t i = 0; i < a.record.bonds.size() && i < b.record.bonds.size(); ++i)
    EXPECT_EQ(a.record.bonds[i].first * 100 + a.record.bonds[i].second,
              b.record.bonds[i].first * 100 + b.record.bonds[i].second) << i;
  // Without canonical order the two spellings start with O and with C, which proves that the
  // agreement above comes from the reordering.
  EXPECT_NE(symbols(convertSmiles("OCC(N)c1ccccc1").record), symbols(convertSmiles("c1ccc(cc1)C(N)CO").record));
}
