// Explanation reads its input as prediction does: the same row checks, the
// same file-name rules and the same refusals of input the model cannot take.
// A converted molecule keeps RDKit's atoms in the record's order (what the
// pictures rely on), with and without hydrogens as atoms; a record rebuilt as
// an RDKit molecule is the same molecule; bad rows keep their reason.
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <utility>

#include <GraphMol/SmilesParse/SmilesParse.h>
#include <GraphMol/SmilesParse/SmilesWrite.h>

#include "Model.h"
#include "ExplainInput.h"
#include "RecordMolecule.h"
#include "Tarnel.h"
#include "modelFixture.h"

using namespace tarnel;
using namespace modelFixture;

namespace {

// Reads only the upper triangle of the bond matrix, so a bond appears once, smaller index first.
// The bond type is dropped: these sets compare which atoms are connected, not how.
std::set<std::pair<int, int>> recordBonds(const Molecule& m) {
  std::set<std::pair<int, int>> bonds;
  for (int a = 0; a < m.numAtoms; ++a)
    for (int b = a + 1; b < m.numAtoms; ++b)
      if (m.bondTypes[a][b] > 0) bonds.insert({a, b});
  return bonds;
}

// RDKit may store a bond's ends in either order, so they are sorted to match recordBonds: a bond
// from atom 5 to atom 2 becomes {2, 5}.
std::set<std::pair<int, int>> rdkitBonds(const RDKit::ROMol& mol) {
  std::set<std::pair<int, int>> bonds;
  for (const RDKit::Bond* b : mol.bonds()) {
    const int i = static_cast<int>(b->getBeginAtomIdx()), j = static_cast<int>(b->getEndAtomIdx());
    bonds.insert({std::min(i, j), std::max(i, j)});
  }
  return bonds;
}

// One molecule can be written as many SMILES. Passing the input through RDKit's own writer gives a
// text that can be compared directly with another molecule's output. Needs a SMILES that RDKit can
// parse.
std::string canonical(const std::string& smiles) {
  std::unique_ptr<RDKit::RWMol> mol(RDKit::SmilesToMol(smiles));
  return RDKit::MolToSmiles(*mol);
}

// A copy of the fixture model whose manifest line starting with `line` reads `by`.
std::string modelWith(const Scratch& scratch, const std::string& line, const std::string& by) {
  const std::string dir = scratch.model();
  writeText(dir + "/manifest", replacedLine(readText(dir + "/manifest"), line, by));
  return dir;
}

// Sets only the path and the logP column; the rest of the request keeps its defaults, so the
// SMILES column is found without being named here.
std::vector<InputMolecule> read(const Model& model, const std::string& path, const std::string& logPColumn = "") {
  InputRequest request;
  request.path = path;
  request.logPColumn = logPColumn;
  return readInputMolecules(model, request);
}

}  // namespace

// Separates the two levels of failure: a row with three fields under a two-column header fails
// alone and leaves its neighbours usable, while a header that names the SMILES column twice stops
// the whole read.
TEST(ExplainInput, RowsAreCheckedAsPredictionChecksThem) {
  Scratch scratch;
  const Model model(fixtureDir());
  writeText(scratch.path("rows.csv"), "name,smiles\nethanol,CCO\nextra,CCN,surplus\nphenol,c1ccccc1O\n");
  const std::vector<InputMolecule> rows = read(model, scratch.path("rows.csv"));
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_TRUE(rows[0].ok() && rows[2].ok());
  EXPECT_NE(rows[1].status.find("row has 3 fields, the header"), std::string::npos) << rows[1].status;

  writeText(scratch.path("twice.csv"), "smiles,smiles\nCCO,CCN\n");
  EXPECT_NE(fatalMessage([&] { read(model, scratch.path("twice.csv")); }).find("names column \"smiles\" twice"),
            std::string::npos);

  // Upper-case extensions name SMILES files too.
  writeText(scratch.path("names.SMI"), "CCO ethanol\nc1ccccc1O phenol\n");
  const std::vector<InputMolecule> smi = read(model, scratch.path("names.SMI"));
  ASSERT_EQ(smi.size(), 2u);
  EXPECT_EQ(smi[1].label, "phenol");
  EXPECT_TRUE(smi[1].ok()) << smi[1].status;
}

// Each case changes at most one manifest line, reads one of two small files and expects a fatal
// message holding the refusal. The cases are a logP column given to a model that computes logP, a
// SMILES file given to a model that needs the column, and a model trained on a data set file.
TEST(ExplainInput, InputTheModelCannotTakeIsRefused) {
  struct Case {
    const char* manifestLine;  // replaced ("" = none) ...
    const char* by;            // ... by this
    const char* file;
    const char* logPColumn;
    const char* refusal;
  };
  const Case cases[] = {
      {"", "", "in.csv", "logp", "computed logP with RDKit (Crippen)"},
      {"logp-source crippen", "logp-source column\nlogp-column logp", "in.smi", "", "which a SMILES file does not have"},
      {"input-format", "input-format dataset", "in.csv", "", "trained on a data set file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.by);
    Scratch scratch;
    const std::string dir = scratch.model();
    // The first case leaves the manifest alone: the fixture already computes its logP, as the line
    // replaced in the second case shows.
    if (*c.manifestLine != '\0') writeText(dir + "/manifest", replacedLine(readText(dir + "/manifest"), c.manifestLine, c.by));
    writeText(scratch.path("in.csv"), "smiles,logp\nCCO,0.5\n");
    writeText(scratch.path("in.smi"), "CCO\n");
    const Model model(dir);
    EXPECT_NE(fatalMessage([&] { read(model, scratch.path(c.file), c.logPColumn); }).find(c.refusal),
              std::string::npos);
  }
}

TEST(ExplainInput, AtomsOfTheDrawnMoleculeAreTheRecordsInOrder) {
  // Explicit hydrogens in the SMILES, a salt, charges, aromatic rings.
  const std::vector<std::string> smiles = {"[H]OC([H])([H])c1ccccc1", "CC(=O)[O-].[Na+]", "c1ccncc1C(Cl)Br",
                                           "OCC(N)C(=O)O"};
  for (bool explicitH : {false, true}) {
    SCOPED_TRACE(explicitH ? "hydrogens as atoms" : "heavy atoms");
    Scratch scratch;
    const Model model(modelWith(scratch, "explicit-h", explicitH ? "explicit-h yes" : "explicit-h no"));
    std::string lines;
    for (const std::string& s : smiles) lines += s + "\n";
    writeText(scratch.path("in.smi"), lines);
    const std::vector<InputMolecule> rows = read(model, scratch.path("in.smi"));
    ASSERT_EQ(rows.size(), smiles.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
      const InputMolecule& m = rows[i];
      SCOPED_TRACE(smiles[i]);
      ASSERT_TRUE(m.ok()) << m.status;
      ASSERT_EQ(m.drawn->getNumAtoms(), static_cast<unsigned>(m.molecule->numAtoms));
      for (int a = 0; a < m.molecule->numAtoms; ++a)
        EXPECT_EQ(m.drawn->getAtomWithIdx(static_cast<unsigned>(a))->getSymbol(),
                  Molecule::unTranslateU(m.molecule->nodes[a]->atomCode));
      EXPECT_EQ(rdkitBonds(*m.drawn), recordBonds(*m.molecule));

      const auto rebuilt = recordToRdkit(*m.molecule);
      EXPECT_EQ(rdkitBonds(*rebuilt), recordBonds(*m.molecule));
      if (!explicitH) {
        EXPECT_EQ(RDKit::MolToSmiles(*rebuilt), canonical(smiles[i]));
      }
    }
  }
}

// The rows fail for different reasons: an empty cell, a ring that is never closed, a five-carbon
// aromatic ring that parses but has no valid arrangement of double bonds, and a good SMILES with a
// logP that is not a number.
TEST(ExplainInput, BadRowsKeepTheirReason) {
  Scratch scratch;
  // The logP column is named by the manifest here, since read() is called without one.
  const Model model(modelWith(scratch, "logp-source", "logp-source column\nlogp-column logp"));
  writeText(scratch.path("in.csv"), "smiles,logp\n,0.5\nC1CC,0.5\nc1cccc1,0.5\nCCO,high\n");
  const std::vector<InputMolecule> rows = read(model, scratch.path("in.csv"));
  const char* reasons[] = {"empty SMILES", "cannot parse SMILES", "RDKit cannot sanitise it",
                           "logP \"high\" is not a number"};
  // The reasons are matched to the rows by position, so a bad row must still take its place in the
  // result.
  ASSERT_EQ(rows.size(), 4u);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    EXPECT_FALSE(rows[i].ok()) << reasons[i];
    EXPECT_NE(rows[i].status.find(reasons[i]), std::string::npos) << rows[i].status;
    EXPECT_EQ(rows[i].molecule, nullptr);
  }
}
