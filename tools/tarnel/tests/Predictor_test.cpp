/*
 * Checks Predictor against a directory of three small seed models that the fixture trains once
 * before the tests run. One test runs Tarnel directly as its reference and demands identical
 * doubles. The others look at thread count and location, at rows that get a status in place of
 * numbers, and at results beyond the double range. Tests that need a different directory work on a
 * recursive copy in the shared scratch directory, because the trained one has to stay unchanged
 * for the rest.
 */
#include "Predictor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "Console.h"
#include "DataSet.h"
#include "General.h"
#include "LineSink.h"
#include "ModelDirectory.h"
#include "Sha256.h"
#include "Tarnel.h"
#include "mainPredict.h"
#include "myOptions.h"
#include "trainedModel.h"

using namespace tarnel;

using namespace trainedModel;

namespace {

using PredictorTest = TrainedModelTest;

// Each call parses the records again, so the molecules given to Predictor and those given to
// Tarnel are separate objects and neither path can affect the other's input.
std::unique_ptr<DataSet> esol() {
  NullStream quiet;
  const ConsoleRedirect redirect(quiet);
  std::ifstream in(std::string(TARNEL_SOURCE_DIR) + "/data/esol.dat");
  return std::make_unique<DataSet>(in, 1, "esol.dat");
}

// What tarnelPredict computes with seed model k, as its run sequence does it.
std::vector<double> tarnelPredictNumbers(const std::string& modelDir, int k) {
  NullStream quiet;
  const ConsoleRedirect redirect(quiet);
  const std::unique_ptr<DataSet> data = esol();
  const std::vector<Molecule*> molecules = data->pointers();
  const std::string dir = modelDir + "/" + seedModelPath(k);
  std::ifstream optionsFile(dir + "/myOptions");
  const myOptions options(optionsFile);
  Tarnel model(molecules.data(), options, data->numMolecules, dir, 1);
  // Indices 0 to n-1 in order make result i belong to molecule i, which the comparison in the
  // first test relies on.
  for (int i = 0; i < data->numMolecules; ++i) model.predictionIndices.push_back(i);
  std::ifstream boundFile(dir + "/bound");
  return model.predictTarget(molecules.data(), initBound(boundFile), 10);
}

}  // namespace

TEST_F(PredictorTest, EachSeedModelGivesTarnelPredictsNumbersBitForBit) {
  const Predictor predictor(modelDir());
  ASSERT_EQ(predictor.seedModels(), 3);
  const std::unique_ptr<DataSet> data = esol();
  const std::vector<Molecule*> molecules = data->pointers();
  std::vector<MoleculePrediction> out(molecules.size());
  predictor.predictMolecules(molecules.data(), static_cast<int>(molecules.size()), 3, out.data());
  for (int k = 0; k < 3; ++k) {
    const std::vector<double> expected = tarnelPredictNumbers(modelDir(), k);
    for (std::size_t i = 0; i < molecules.size(); ++i) {
      ASSERT_TRUE(out[i].ok()) << i << ": " << out[i].status;
      // Exact equality on doubles is intended: a reordered sum or another rounding step counts as
      // a difference here.
      ASSERT_EQ(out[i].perSeed[k], expected[i]) << "seed model " << k << ", molecule " << i;
    }
  }
  const MoleculePrediction& p = out[7];
  const double mean = (p.perSeed[0] + p.perSeed[1] + p.perSeed[2]) / 3;
  EXPECT_EQ(p.prediction, mean);
  // The spread is the sample standard deviation, so the three squared deviations are divided by 3
  // - 1 = 2.
  const double sd = std::sqrt(((p.perSeed[0] - mean) * (p.perSeed[0] - mean) +
                               (p.perSeed[1] - mean) * (p.perSeed[1] - mean) +
                               (p.perSeed[2] - mean) * (p.perSeed[2] - mean)) / 2);
  EXPECT_DOUBLE_EQ(p.spread, sd);
}

TEST_F(PredictorTest, ThreadsAndRelocationChangeNoNumber) {
  std::vector<MoleculePrediction> one, many;
  {
    // One thread and the original path give the reference; the second run changes both the thread
    // count and the path.
    const Predictor predictor(modelDir());
    one = predictor.predictSmiles({"CCO", "c1ccccc1O", "CC(=O)Nc1ccc(O)cc1", "ClCCl", "CCCCCCCCN"}, {}, 1);
  }
  const std::string moved = scratch_->path("moved");
  std::filesystem::copy(modelDir(), moved, std::filesystem::copy_options::recursive);
  const Predictor predictor(moved);
  many = predictor.predictSmiles({"CCO", "c1ccccc1O", "CC(=O)Nc1ccc(O)cc1", "ClCCl", "CCCCCCCCN"}, {}, 4);
  ASSERT_EQ(one.size(), many.size());
  for (std::size_t i = 0; i < one.size(); ++i) {
    ASSERT_TRUE(one[i].ok()) << one[i].status;
    EXPECT_EQ(one[i].perSeed, many[i].perSeed) << i;
    EXPECT_EQ(one[i].prediction, many[i].prediction) << i;
  }
  std::filesystem::remove_all(moved);
}

// Good and bad rows share one call on two threads, so a refused row must leave its neighbours'
// results in place.
TEST_F(PredictorTest, RowsTheModelCannotTakeGetTheirReasonAndStopNothing) {
  const Predictor predictor(modelDir());
  const struct {
    std::string smiles, status;
  } cases[] = {
      {"CCO", "ok"},
      {"C1CC(", "cannot parse SMILES \"C1CC(\""},
      {"", "empty SMILES"},
      {"C[Se]C", "element Se not in the model's vocabulary"},
      {"C[Se][Si]", "elements Se, Si not in the model's vocabulary"},
      // Children summed per bond type (on by default) take any number of neighbours.
      {"FS(F)(F)(F)(F)F", "ok"},
      {"c1ccccc1", "ok"},
  };
  std::vector<std::string> smiles;
  for (const auto& c : cases) smiles.push_back(c.smiles);
  const std::vector<MoleculePrediction> out = predictor.predictSmiles(smiles, {}, 2);
  for (std::size_t i = 0; i < out.size(); ++i) {
    // Just the expected prefix is compared, which leaves room for further detail after the quoted
    // SMILES in a parse error.
    EXPECT_EQ(out[i].status.substr(0, cases[i].status.size()), cases[i].status) << cases[i].smiles;
    EXPECT_EQ(out[i].perSeed.size(), out[i].ok() ? 3u : 0u) << cases[i].smiles;
  }
}

// A training range at the edge of the doubles (consistent, checksums and all)
// scales the outputs to infinity, or leaves them finite but so far apart that
// their spread overflows: each row says so instead of printing it.
TEST_F(PredictorTest, NumberThatIsNotFiniteIsTheRowsReason) {
  // With bounds of -1e308 and 1e308 the width is 2e308, above the largest double of about 1.8e308.
  // With 1e307 the width 2e307 still fits, but squaring differences of that size overflows.
  const struct {
    double range;
    std::string status;
  } cases[] = {
      {1e308, "the prediction is not a finite number"},
      {1e307, "the spread is not a finite number"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.range);
    const std::string edge = scratch_->path("edge");
    std::filesystem::copy(modelDir(), edge, std::filesystem::copy_options::recursive);
    Manifest m = loadManifest(edge);
    m.bounds[0] = -c.range;
    m.bounds[1] = c.range;
    // Same layout as writeBoundFile gives: the count, then one shortest-form number per line.
    std::string bound = "6\n";
    for (double b : m.bounds) bound += shortestDecimal(b) + "\n";
    for (std::size_t k = 0; k < m.models.size(); ++k)
      writeText(edge + "/" + seedModelPath(static_cast<int>(k)) + "/bound", bound);
    // The checksums must be taken after the bound files are rewritten and before the manifest is
    // saved, or the directory would no longer be consistent.
    for (auto& file : m.files) file.second = sha256File(edge + "/" + file.first);
    saveManifest(edge, m);
    const Predictor predictor(edge);
    const std::vector<MoleculePrediction> out = predictor.predictSmiles({"CCO", "c1ccccc1O"}, {}, 2);
    for (const MoleculePrediction& p : out) {
      EXPECT_EQ(p.status, c.status);
      EXPECT_TRUE(p.perSeed.empty());
    }
    // The next case copies to the same path, and a recursive copy without an overwrite option
    // fails on files that already exist.
    std::filesystem::remove_all(edge);
  }
}
