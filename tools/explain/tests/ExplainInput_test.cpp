// Explanation reads its input as prediction does: the same row checks, the
// same file-name rules and the same refusals of input the model cannot take.
#include <gtest/gtest.h>

#include <fstream>

#include "Model.h"
#include "SmilesInput.h"
#include "modelFixture.h"

using namespace tarnel;
using namespace modelFixture;

namespace {

std::vector<InputMolecule> read(const Model& model, const std::string& path, const std::string& logPColumn = "") {
  InputRequest request;
  request.path = path;
  request.logPColumn = logPColumn;
  return readInputMolecules(model, request);
}

}  // namespace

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
    if (*c.manifestLine != '\0') writeText(dir + "/manifest", replacedLine(readText(dir + "/manifest"), c.manifestLine, c.by));
    writeText(scratch.path("in.csv"), "smiles,logp\nCCO,0.5\n");
    writeText(scratch.path("in.smi"), "CCO\n");
    const Model model(dir);
    EXPECT_NE(fatalMessage([&] { read(model, scratch.path(c.file), c.logPColumn); }).find(c.refusal),
              std::string::npos);
  }
}
