// The trees head of a model directory: trained beside the seed networks,
// recorded and checked, combined with them in prediction; and tarnel cv's
// scaffold folds with the parts it writes for a trees head.

#include "TreesHead.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include <GraphMol/ROMol.h>
#include <GraphMol/SmilesParse/SmilesParse.h>

#include "Console.h"
#include "CrossValidation.h"
#include "DataSet.h"
#include "IntervalCalibration.h"
#include "ListFile.h"
#include "ModelDirectory.h"
#include "NullStream.h"
#include "Model.h"
#include "Scaffold.h"
#include "Sha256.h"
#include "trainedModel.h"

using namespace tarnel;
using namespace trainedModel;

namespace {

struct EsolRows {
  std::vector<std::string> smiles;
  std::vector<double> targets;
};

// The first `count` molecules of a bundled CSV whose last two columns are its
// SMILES and its value, in that order or (smilesLast) the other (an ID before
// them may be quoted).
EsolRows lastTwoColumns(const std::string& file, int count, bool smilesLast) {
  std::ifstream in(std::string(TARNEL_SOURCE_DIR) + "/data/" + file);
  std::string line;
  std::getline(in, line);
  EsolRows rows;
  while (static_cast<int>(rows.smiles.size()) < count && std::getline(in, line)) {
    while (!line.empty() && std::isspace(static_cast<unsigned char>(line.back()))) line.pop_back();
    const std::size_t last = line.rfind(',');
    const std::size_t before = line.rfind(',', last - 1);
    const std::string end = line.substr(last + 1), middle = line.substr(before + 1, last - before - 1);
    rows.smiles.push_back(smilesLast ? end : middle);
    rows.targets.push_back(std::stod(smilesLast ? middle : end));
  }
  return rows;
}

EsolRows esolRows(int count) { return lastTwoColumns("esol.csv", count, true); }
// Ames: SMILES and 0/1 labels.
EsolRows amesRows(int count) { return lastTwoColumns("ames_train.csv", count, false); }

// The count check proves that no row was skipped, so index i of the table and index i of esolRows
// are the same molecule.
TrainingTable esolTable(int count) {
  const EsolRows rows = esolRows(count);
  TrainingTable table = tableFromSmiles(rows.smiles, rows.targets, {}, RecordSettings(), nullptr);
  EXPECT_EQ(table.molecules(), count);
  return table;
}

Manifest description() { return testDescription("TreesHead_test", "esol.csv", "logS"); }

// Two seed models are enough for a spread. The flags are set independently, so a test can also ask
// for trees alone without a trees head, a combination that must be refused.
TrainSettings treesSettings(bool head, bool alone = false) {
  TrainSettings s = smallSettings();
  s.models = 2;
  s.options.treesHead = head ? 1 : 0;
  s.options.treesAlone = alone ? 1 : 0;
  return s;
}

}  // namespace

TEST(TreesHeadTest, PredictionsCombineNetworkAndTreesAsTheModeSays) {
  const TrainingTable table = esolTable(150);
  const std::vector<double> targets = esolRows(150).targets;
  const std::vector<std::string> smiles(table.smiles.begin(), table.smiles.begin() + 20);
  struct Mode {
    bool alone;
    bool weighted;  // treesWeighted
    double trees;  // the trees' weight in each seed model's prediction
  };
  for (const Mode mode : {Mode{false, false, 0.5}, Mode{true, false, 1.0}, Mode{false, true, 0.75}}) {
    SCOPED_TRACE(mode.trees);
    Scratch scratch;
    TrainSettings settings = treesSettings(true, mode.alone);
    settings.options.treesWeighted = mode.weighted ? 1 : 0;
    trainModelDirectory(table, settings, description(), scratch.path("model"));
    const Model predictor(scratch.path("model"));
    const std::vector<MoleculePrediction> out = predictor.predictSmiles(smiles, {}, 1);
    double treesError = 0, spread = 0;
    for (std::size_t i = 0; i < out.size(); ++i) {
      ASSERT_TRUE(out[i].ok()) << out[i].status;
      EXPECT_NEAR(out[i].prediction, mode.trees * out[i].trees + (1 - mode.trees) * out[i].network, 1e-12);
      double mean = 0;
      for (double y : out[i].perSeed) mean += y / 2;
      EXPECT_NEAR(mean, out[i].prediction, 1e-12);
      treesError += std::abs(out[i].trees - targets[i]) / 20;
      spread += out[i].spread;
    }
    // Trees on training molecules fit them closely; alone they have no spread over seed models.
    EXPECT_LT(treesError, 0.6);
    if (mode.alone) {
      EXPECT_EQ(spread, 0.0);
    }
  }
}

TEST(TreesHeadTest, AClassifiersHeadAddsProbabilitiesAndPredictsWhatItSaved) {
  const EsolRows rows = amesRows(160);
  const TrainingTable table = tableFromSmiles(rows.smiles, {rows.targets}, {""}, {}, RecordSettings(), nullptr, true);
  ASSERT_EQ(table.molecules(), 160);
  TrainSettings settings = treesSettings(true);
  settings.options.classification = 1;
  settings.options.treesFeatures = 1;
  Scratch scratch;
  trainModelDirectory(table, settings, description(), scratch.path("m"));
  const Model predictor(scratch.path("m"));
  const std::vector<MoleculePrediction> out = predictor.predictSmiles(rows.smiles, {}, 1);
  // The saved head, read back on its own, gives the model's trees numbers bit for bit.
  const TreesHead saved =
      TreesHead::load({readText(scratch.path("m/") + kTreesFileName)}, "trees.json", /*wider=*/true);
  const std::vector<double> again = saved.predict(saved.features(rows.smiles));
  int right = 0;
  for (std::size_t i = 0; i < out.size(); ++i) {
    ASSERT_TRUE(out[i].ok()) << out[i].status;
    EXPECT_EQ(out[i].trees, again[i]);
    for (double p : {out[i].trees, out[i].network, out[i].prediction}) {
      EXPECT_GT(p, 0.0);
      EXPECT_LT(p, 1.0);
    }
    EXPECT_NEAR(out[i].prediction, withTrees(TreesBlend::mean, out[i].network, out[i].trees), 1e-12);
    right += (out[i].trees >= 0.5) == (rows.targets[i] == 1.0);
  }
  // Trees fit the molecules they trained on (nine in ten of these).
  EXPECT_GT(right, 130);
}

TEST(TreesHeadTest, SeveralTargetsGetABoosterEachAndEachTargetItsOwnMean) {
  // logS, and a second target measured on two molecules in three.
  const EsolRows rows = esolRows(120);
  std::vector<double> second;
  for (std::size_t i = 0; i < rows.targets.size(); ++i) second.push_back(i % 3 == 0 ? NAN : 1 - 2 * rows.targets[i]);
  const TrainingTable table =
      tableFromSmiles(rows.smiles, {rows.targets, second}, {"logS", "other"}, {}, RecordSettings(), nullptr);
  Scratch scratch;
  trainModelDirectory(table, treesSettings(true), description(), scratch.path("m"));
  EXPECT_FALSE(std::filesystem::exists(scratch.path("m/") + kTreesFileName));
  const std::vector<std::string> files = treesFileNames(2);
  const TreesHead saved = TreesHead::load(
      {readText(scratch.path("m/") + files[0]), readText(scratch.path("m/") + files[1])}, "trees", false);
  const std::vector<std::string> smiles(rows.smiles.begin(), rows.smiles.begin() + 15);
  const std::vector<double> again = saved.predict(saved.features(smiles));
  const std::vector<MoleculePrediction> out = Model(scratch.path("m")).predictSmiles(smiles, {}, 1);
  double ownError = 0, firstsError = 0;
  for (std::size_t i = 0; i < out.size(); ++i) {
    ASSERT_TRUE(out[i].ok()) << out[i].status;
    ASSERT_EQ(out[i].treesValues.size(), 2u);
    for (std::size_t t = 0; t < 2; ++t) {
      EXPECT_EQ(out[i].treesValues[t], again[i * 2 + t]);
      EXPECT_NEAR(out[i].predictions[t], withTrees(TreesBlend::mean, out[i].networks[t], out[i].treesValues[t]), 1e-12);
    }
    if (std::isnan(second[i])) continue;
    ownError += std::abs(out[i].treesValues[1] - second[i]);
    firstsError += std::abs(out[i].treesValues[0] - second[i]);
  }
  // The second target's booster learned the second target, not the first.
  EXPECT_LT(ownError, firstsError / 4);
  std::filesystem::remove(scratch.path("m/") + files[1]);
  EXPECT_NE(fatalMessage([&] { openModelDirectory(scratch.path("m")); }).find(files[1]), std::string::npos);
}

// Two trainings with the same table and settings must write the same bytes. One of the two
// directories is then damaged to see that opening it notices.
TEST(TreesHeadTest, TrainingIsRepeatableAndTheFileIsChecked) {
  const TrainingTable table = esolTable(120);
  Scratch scratch;
  trainModelDirectory(table, treesSettings(true), description(), scratch.path("a"));
  trainModelDirectory(table, treesSettings(true), description(), scratch.path("b"));
  const std::string trees = readText(scratch.path("a/") + kTreesFileName);
  EXPECT_EQ(trees, readText(scratch.path("b/") + kTreesFileName));

  // A trailing space leaves the JSON content the same, so a comparison of the file's bytes is
  // needed to catch it.
  writeText(scratch.path("b/") + kTreesFileName, trees + " ");
  EXPECT_NE(fatalMessage([&] { openModelDirectory(scratch.path("b")); }).find("trees.json has changed"),
            std::string::npos);
  std::filesystem::remove(scratch.path("b/") + kTreesFileName);
  EXPECT_NE(fatalMessage([&] { openModelDirectory(scratch.path("b")); }).find("trees.json"), std::string::npos);
}

TEST(TreesHeadTest, RefitTreesLearnTheValidationMoleculesWhileIntervalsComeFromTheStoppedOnes) {
  const TrainingTable table = esolTable(150);
  Scratch scratch;
  TrainSettings refit = treesSettings(true);
  refit.options.treesRefit = 1;
  trainModelDirectory(table, treesSettings(true), description(), scratch.path("stopped"));
  trainModelDirectory(table, refit, description(), scratch.path("refit"));
  EXPECT_NE(readText(scratch.path("refit/") + kTreesFileName), readText(scratch.path("stopped/") + kTreesFileName));
  EXPECT_EQ(readText(scratch.path("refit/fold0/model0/ONN1")), readText(scratch.path("stopped/fold0/model0/ONN1")));
  // Calibrated before the trees saw the validation molecules: the same intervals.
  EXPECT_EQ(readText(scratch.path("refit/") + intervalsFileName(0)),
            readText(scratch.path("stopped/") + intervalsFileName(0)));
  EXPECT_NE(readText(scratch.path("refit/manifest")).find("option treesRefit 1\n"), std::string::npos);
  // The manifest checks the refit trees' file, and they are what the model predicts with.
  const std::vector<std::string> smiles(table.smiles.begin(), table.smiles.begin() + 10);
  const TreesHead saved = TreesHead::load({readText(scratch.path("refit/") + kTreesFileName)}, "trees.json", false);
  const std::vector<double> again = saved.predict(saved.features(smiles));
  const std::vector<MoleculePrediction> out = Model(scratch.path("refit")).predictSmiles(smiles, {}, 1);
  for (std::size_t i = 0; i < out.size(); ++i) {
    ASSERT_TRUE(out[i].ok()) << out[i].status;
    EXPECT_EQ(out[i].trees, again[i]);
  }
}

TEST(TreesHeadTest, MoleculesWithoutReadableSmilesGetAStatusAndWithoutTheKeyNothingChanges) {
  const TrainingTable table = esolTable(100);
  Scratch scratch;
  trainModelDirectory(table, treesSettings(true), description(), scratch.path("trees"));
  trainModelDirectory(table, treesSettings(false), description(), scratch.path("plain"));
  EXPECT_FALSE(std::filesystem::exists(scratch.path("plain/") + kTreesFileName));
  // Identical network weights with and without the trees head show that training the trees does
  // not disturb the networks' own training.
  EXPECT_EQ(readText(scratch.path("plain/fold0/model0/ONN1")), readText(scratch.path("trees/fold0/model0/ONN1")));

  const Model predictor(scratch.path("trees"));
  EXPECT_TRUE(predictor.needsSmiles());
  // Records taken from the table's text reach the predictor as parsed molecules without SMILES,
  // which the networks can use but the trees cannot.
  std::istringstream records(table.subset({0, 1}).dataSetText());
  NullStream quiet;
  const ConsoleRedirect redirect(quiet);
  DataSet data(records, 1, "records");
  std::vector<MoleculePrediction> out(2);
  predictor.predict(data.pointers().data(), 2, 1, out.data());
  for (const MoleculePrediction& p : out) EXPECT_EQ(p.status, "the model's trees head needs the molecule's SMILES");
  // SMILES the trees cannot read give a reason, not a prediction from missing features.
  const std::vector<std::string> wrong = {table.smiles[0], "C1CC"};
  // This overload takes SMILES in parallel with the molecules. The second record is still valid;
  // just its SMILES, with a ring that is not closed, is unreadable, so the reason has to come from
  // the trees.
  predictor.predict(data.pointers().data(), wrong.data(), 2, 1, out.data());
  EXPECT_TRUE(out[0].ok()) << out[0].status;
  EXPECT_EQ(out[1].status, "the model's trees head cannot read the SMILES C1CC");
}

TEST(TreesHeadTest, SettingsItCannotServeAreRefusedBeforeAnythingIsMade) {
  Scratch scratch;
  const TrainingTable records = readDataSetTable(std::string(TARNEL_SOURCE_DIR) + "/data/esol.dat");
  EXPECT_NE(fatalMessage([&] { trainModelDirectory(records, treesSettings(true), description(), scratch.path("m")); })
                .find("needs every molecule's SMILES"),
            std::string::npos);
  const TrainingTable table = esolTable(30);
  TrainSettings wider = treesSettings(false), share = treesSettings(false), both = treesSettings(true, true),
                refit = treesSettings(false), learned = treesSettings(false);
  wider.options.treesFeatures = 1;
  share.options.treesWeighted = 1;
  both.options.treesWeighted = 1;
  refit.options.treesRefit = 1;
  learned.options.treesLearned = 1;
  const std::pair<TrainSettings, const char*> refused[] = {{treesSettings(false, true), "needs the trees head"},
                                                           {wider, "needs the trees head"},
                                                           {share, "needs the trees head"},
                                                           {refit, "needs the trees head"},
                                                           {learned, "needs the trees head"},
                                                           {both, "give one"}};
  for (const auto& [settings, why] : refused)
    EXPECT_NE(fatalMessage([&] { trainModelDirectory(table, settings, description(), scratch.path("m")); }).find(why),
              std::string::npos)
        << why;
  EXPECT_FALSE(std::filesystem::exists(scratch.path("m")));
}

TEST(TreesHeadTest, ScaffoldFoldsKeepEachScaffoldInOneTestFoldAndPartsAreWritten) {
  const TrainingTable table = esolTable(90);
  Scratch scratch;
  CrossValidationSettings cv;
  cv.dir = scratch.path("cv");
  cv.folds = 3;
  cv.split = FoldSplit::scaffold;
  cv.report.plots = false;
  cv.report.html = false;
  TrainSettings settings = treesSettings(true);
  settings.models = 1;
  std::ostringstream report;
  const CrossValidationOutcome outcome = crossValidate(table, settings, cv, description(), report);
  // Molecules with an element their fold never trained on are left out, and only they.
  EXPECT_EQ(outcome.tested + static_cast<int>(outcome.leftOut.size()), 90);

  std::map<std::string, int> foldOfScaffold;
  std::vector<int> seen(90, 0);
  for (int f = 0; f < 3; ++f)
    for (int i : readListFile(cv.dir + "/test/cv/fold" + std::to_string(f) + "/test", 90)) {
      ++seen[i];
      const std::unique_ptr<RDKit::ROMol> mol(RDKit::SmilesToMol(table.smiles[i]));
      const auto placed = foldOfScaffold.emplace(murckoScaffold(*mol), f);
      EXPECT_EQ(placed.first->second, f) << table.smiles[i];
    }
  EXPECT_EQ(std::count(seen.begin(), seen.end(), 1), outcome.tested);
  const std::string parts = readText(cv.dir + "/report/parts.csv");
  EXPECT_EQ(parts.rfind("index,measured,network,trees\n", 0), 0U);
  EXPECT_EQ(std::count(parts.begin(), parts.end(), '\n'), outcome.tested + 1);
}

TEST(TreesHeadTest, LearnedTreesAreEachSeedModelsOwnAndPredictWhatTheirPiecesGive) {
  const TrainingTable table = esolTable(120);
  TrainSettings settings = treesSettings(true);
  settings.options.treesLearned = 1;
  Scratch scratch;
  trainModelDirectory(table, settings, description(), scratch.path("learned"));
  trainModelDirectory(table, treesSettings(false), description(), scratch.path("plain"));
  EXPECT_FALSE(std::filesystem::exists(scratch.path("learned/") + kTreesFileName));
  const Manifest m = openModelDirectory(scratch.path("learned"));
  EXPECT_EQ(treesFiles(m), (std::vector<std::string>{"fold0/model0/trees.json", "fold0/model1/trees.json"}));

  const std::vector<std::string> smiles(table.smiles.begin(), table.smiles.begin() + 20);
  Model predictor(scratch.path("learned"));
  predictor.keepLearnedDescriptors();
  const std::vector<MoleculePrediction> out = predictor.predictSmiles(smiles, {}, 2);
  const std::vector<MoleculePrediction> networks = Model(scratch.path("plain")).predictSmiles(smiles, {}, 1);
  const std::size_t D = static_cast<std::size_t>(settings.options.MNN_OUTPUTS_NUMBER);
  std::vector<std::vector<double>> own;  // per seed model: its saved trees on its descriptors
  for (std::size_t k = 0; k < 2; ++k) {
    const std::string file = scratch.path("learned/") + seedTreesFiles(static_cast<int>(k), 1)[0];
    const TreesHead saved = TreesHead::load({readText(file)}, file, false, static_cast<int>(D));
    std::vector<double> descriptors;
    for (const MoleculePrediction& p : out) {
      ASSERT_EQ(p.learned.size(), 2 * D) << p.status;
      descriptors.insert(descriptors.end(), p.learned.begin() + static_cast<long>(k * D),
                         p.learned.begin() + static_cast<long>((k + 1) * D));
    }
    std::vector<float> rows;
    appendColumns(saved.features(smiles), treeFeatureCount(false), descriptors.data(), static_cast<int>(D), rows);
    own.push_back(saved.predict(rows));
  }
  for (std::size_t i = 0; i < out.size(); ++i) {
    ASSERT_TRUE(out[i].ok()) << out[i].status;
    // The networks are those trained without the trees; each gets its own trees' half.
    for (std::size_t k = 0; k < 2; ++k)
      EXPECT_NEAR(out[i].perSeed[k], withTrees(TreesBlend::mean, networks[i].perSeed[k], own[k][i]), 1e-12);
    EXPECT_NEAR(out[i].trees, (own[0][i] + own[1][i]) / 2, 1e-12);
    EXPECT_NEAR(out[i].network, networks[i].prediction, 1e-12);
  }
  // The seed models' descriptors and trees are their own.
  EXPECT_NE(out[0].learned[0], out[0].learned[D]);
  EXPECT_NE(own[0], own[1]);
}

TEST(TreesHeadTest, LearnedTreesAreRepeatableAndAMissingOrForeignFileIsRefused) {
  const TrainingTable table = esolTable(100);
  TrainSettings settings = treesSettings(true);
  settings.options.treesLearned = 1;
  settings.threads = 2;  // the seed models' trees train at once, on features made once
  Scratch scratch;
  trainModelDirectory(table, settings, description(), scratch.path("a"));
  trainModelDirectory(table, settings, description(), scratch.path("b"));
  const std::string file = "fold0/model1/trees.json";
  const std::string trees = readText(scratch.path("a/") + file);
  EXPECT_EQ(trees, readText(scratch.path("b/") + file));
  EXPECT_EQ(readText(scratch.path("a/manifest")), readText(scratch.path("b/manifest")));

  // Trees over the usual features alone, as a trees head of today would have them.
  const TreesHead foreign =
      TreesHead::train({table.smiles.begin(), table.smiles.begin() + 30}, esolRows(30).targets, {}, {}, 1);
  const std::string manifest = readText(scratch.path("b/manifest"));
  const auto install = [&](const std::string& text) {
    writeText(scratch.path("b/") + file, text);
    writeText(scratch.path("b/manifest"), replacedLine(manifest, "file " + sha256Hex(trees), "file " + sha256Hex(text) + " " + file));
  };
  const int usual = treeFeatureCount(false);
  const std::pair<std::string, std::string> refused[] = {
      {foreign.save(), file + ": trees over " + std::to_string(usual) + " features, but the model's take " +
                           std::to_string(usual + settings.options.MNN_OUTPUTS_NUMBER)},
      {"{}", file + ": not a trees head"},
  };
  for (const auto& [text, why] : refused) {
    install(text);
    const std::string message = fatalMessage([&] { Model(scratch.path("b")); });
    EXPECT_NE(message.find(why), std::string::npos) << message;
    EXPECT_EQ(std::count(message.begin(), message.end(), '\n'), 1) << message;
  }
  std::filesystem::remove(scratch.path("b/") + file);
  EXPECT_NE(fatalMessage([&] { Model(scratch.path("b")); }).find(file), std::string::npos);
  writeText(scratch.path("b/manifest"), replacedLine(manifest, "file " + sha256Hex(trees), ""));
  EXPECT_NE(fatalMessage([&] { Model(scratch.path("b")); }).find("no checksum for " + file), std::string::npos);
}
