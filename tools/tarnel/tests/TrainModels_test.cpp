#include "TrainModels.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "ConvertOptions.h"
#include "Converter.h"
#include "TuneOptions.h"
#include "trainedModel.h"

using namespace tarnel;

using namespace trainedModel;

TEST(TrainingTable, SmilesListsConvertAsTheirCsvDoes) {
  const std::vector<std::string> smiles = {"CCO", "c1ccccc1O", "C1CC(", "CC(=O)[O-].[Na+]", "ClCCl"};
  const std::vector<double> targets = {0.5, -1.25, 3, -2.5, -0.75};
  std::vector<std::string> skipped;
  // The third SMILES has an unclosed ring and branch, so it is the one row to be skipped.
  const TrainingTable table = tableFromSmiles(smiles, targets, {}, RecordSettings(), &skipped);
  ASSERT_EQ(skipped.size(), 1u);
  EXPECT_EQ(skipped[0].rfind("2: cannot parse SMILES", 0), 0u) << skipped[0];

  const Scratch scratch;
  std::string csv = "smiles,y\n";
  for (std::size_t i = 0; i < smiles.size(); ++i) csv += smiles[i] + "," + shortestDecimal(targets[i]) + "\n";
  writeText(scratch.path("t.csv"), csv);
  ConvertOptions options;
  options.input = scratch.path("t.csv");
  options.targetCol = "y";
  std::ostringstream report;
  const ConvertedData data = convertInMemory(options, report);
  // Equal text means that the list route and the CSV route give the same records, including the
  // same row left out.
  EXPECT_EQ(table.dataSetText(), data.dataSet);
  EXPECT_EQ(table.read, 5);
  EXPECT_EQ(table.skipped, 1);
  // Kept rows close up: with input row 2 skipped, row 4 moves to index 3.
  EXPECT_EQ(table.smiles[3], "ClCCl");
}

TEST(TrainingTable, DataSetFileRecordsReadBackAndSubset) {
  const std::string path = std::string(TARNEL_SOURCE_DIR) + "/data/esol.dat";
  const TrainingTable table = readDataSetTable(path);
  ASSERT_EQ(table.molecules(), 1128);
  EXPECT_EQ(table.ids[5], "mol5");
  // The indices are deliberately out of order, since a subset follows the order asked for and not
  // that of the table.
  const TrainingTable part = table.subset({7, 2});
  ASSERT_EQ(part.molecules(), 2);
  EXPECT_EQ(part.records[0], table.records[7]);
  EXPECT_EQ(part.ids[1], "mol2");
  // The records are the file's own text, so the whole reads back as the file.
  std::istringstream again(table.dataSetText()), file(readText(path));
  std::string a, b;
  // Comparing word by word ignores differences in spacing and line ends; the check after the loop
  // catches surplus words.
  while (file >> b) {
    ASSERT_TRUE(again >> a);
    ASSERT_EQ(a, b);
  }
  EXPECT_FALSE(again >> a);
}

// A target the trainer cannot scale and square within the doubles is its
// row's reason, whether it comes as a number or as a data set record.
TEST(TrainingTable, TargetsTooLargeToLearnAreRefusedWithTheirRow) {
  // The cases place the limit between 1e150 and 1e151 in magnitude, and the negative one shows
  // that the sign does not matter.
  const struct {
    double target;
    bool refused;
  } cases[] = {{1e308, true}, {-1e151, true}, {1e150, false}, {-3.5, false}};
  const Scratch scratch;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.target);
    std::vector<std::string> skipped;
    const TrainingTable table = tableFromSmiles({"CCO", "CCCO"}, {0.5, c.target}, {}, RecordSettings(), &skipped);
    ASSERT_EQ(skipped.size(), c.refused ? 1u : 0u);
    if (c.refused) {
      EXPECT_EQ(skipped[0].rfind("1: target ", 0), 0u) << skipped[0];
    }
    EXPECT_EQ(table.molecules(), c.refused ? 1 : 2);

    // The same record in a data set file stops the reading, naming the molecule.
    const TrainingTable good = tableFromSmiles({"CCCO"}, {0.5}, {}, RecordSettings(), nullptr);
    std::string record = good.records[0];
    const std::string half = "0.5";
    // Swapping the target inside a valid record's text gets the large value into a file without
    // passing the check in tableFromSmiles.
    record.replace(record.find(half), half.size(), shortestDecimal(c.target));
    writeText(scratch.path("t.dat"), "1\n" + record);
    if (c.refused) {
      try {
        readDataSetTable(scratch.path("t.dat"));
        // Reached when the reading returns normally, which is a failure for a refused target.
        ADD_FAILURE() << "read";
      } catch (const Fatal& e) {
        const std::string message = e.message();
        EXPECT_NE(message.find("molecule 0"), std::string::npos) << message;
        EXPECT_NE(message.find("too large to learn"), std::string::npos) << message;
      }
    } else {
      EXPECT_EQ(readDataSetTable(scratch.path("t.dat")).molecules(), 1);
    }
  }
}

namespace {

// Seed networks of three epochs, one per inner fold, two folds at once.
TrainSettings quickTuning() {
  TrainSettings settings;
  settings.options = defaultTrainOptions();
  settings.options.nEpochs = settings.options.epsEpoch = 3;
  settings.models = 1;
  settings.threads = 2;
  return settings;
}

// Tuning within `seconds`, its scratch directory inside `scratch`.
TuneSettings tuneIn(const Scratch& scratch, double seconds) {
  TuneSettings tune;
  tune.scratchDir = scratch.path("tune");
  tune.budgetSeconds = seconds;
  return tune;
}

}  // namespace

// The tuning tries its plan in order while the budget lasts, always the options
// as given, and trains the best it tried; the same data give the same scores.
TEST(TuneOptions, TriesThePlanInOrderWithinTheBudgetAndKeepsTheBest) {
  const std::string path = std::string(TARNEL_SOURCE_DIR) + "/data/esol.dat";
  std::vector<int> first;
  for (int i = 0; i < 60; ++i) first.push_back(i);
  const TrainingTable table = readDataSetTable(path).subset(first);
  const TrainSettings settings = quickTuning();
  const Scratch scratch;
  TuneSettings tune = tuneIn(scratch, 1e-9);
  const TuneOutcome quick = tuneOptions(table, settings, tune, Manifest(), nullptr);
  ASSERT_EQ(quick.trials.size(), 1u);
  EXPECT_EQ(quick.trials[0].label, "as given");
  EXPECT_EQ(modelOptionsText(quick.options), modelOptionsText(settings.options));
  EXPECT_FALSE(std::filesystem::exists(tune.scratchDir));

  tune.budgetSeconds = 1e6;
  const TuneOutcome all = tuneOptions(table, settings, tune, Manifest(), nullptr);
  // A data set file gives no SMILES: no descriptor inputs among the candidates.
  const std::vector<TuneCandidate> plan = tunePlan(settings.options, false);
  ASSERT_EQ(all.trials.size(), plan.size());
  EXPECT_EQ(all.trials[0].rmse, quick.trials[0].rmse);
  for (std::size_t k = 0; k < plan.size(); ++k) {
    EXPECT_EQ(all.trials[k].label, plan[k].label);
    EXPECT_LE(all.trials[static_cast<std::size_t>(all.best)].rmse, all.trials[k].rmse);
  }
  EXPECT_EQ(modelOptionsText(all.options), modelOptionsText(plan[static_cast<std::size_t>(all.best)].options));
  EXPECT_EQ(all.lines().front(), "plan " + std::to_string(plan.size()) + " candidates, tried " +
                                     std::to_string(plan.size()));

  // A lever the options already hold is not a candidate of its own.
  for (const TuneCandidate& c : tunePlan(plan.back().options, false)) EXPECT_NE(c.label, plan.back().label);
  // With SMILES the plan ends with the descriptor inputs, alone and with a larger output network.
  const std::vector<TuneCandidate> withSmiles = tunePlan(settings.options, true);
  ASSERT_EQ(withSmiles.size(), plan.size() + 2);
  EXPECT_EQ(withSmiles[plan.size()].label, "descriptorInputs 1");
  EXPECT_EQ(withSmiles[plan.size()].options.descriptorInputs, 1);
  EXPECT_EQ(withSmiles.back().options.ONN_HIDDEN_UNITS, 30);
  EXPECT_EQ(withSmiles.back().options.descriptorInputs, 1);
}

// From SMILES with the front door's trees settings: the inner folds run without
// the head and without its settings, and the descriptor inputs are tried.
TEST(TuneOptions, TheTreesSettingsDoNotStopTheTuningOfATableWithSmiles) {
  const EsolColumns c = esolColumns(60);
  const TrainingTable table = tableFromSmiles(c.smiles, c.measured, {}, RecordSettings(), nullptr);
  TrainSettings settings = quickTuning();
  settings.options.treesHead = settings.options.treesFeatures = settings.options.treesRefit = 1;
  const Scratch scratch;
  TuneSettings tune;
  tune.scratchDir = scratch.path("tune");
  const TuneOutcome all = tuneOptions(table, settings, tune, Manifest(), nullptr);
  ASSERT_EQ(all.trials.size(), tunePlan(settings.options, true).size());
  EXPECT_EQ(all.trials.back().label, "descriptorInputs 1 ONN_HIDDEN_UNITS 30");
  EXPECT_GT(all.trials.back().rmse, 0.0);
}

// Per-seed learned trees neither stop the trials nor leave the chosen options,
// and the plan leaves out the descriptor inputs they do not take.
TEST(TuneOptions, PerSeedLearnedTreesKeepTheirKeyAndLeaveTheDescriptorInputsOut) {
  const EsolColumns rows = esolColumns(40);
  const TrainingTable table = tableFromSmiles(rows.smiles, rows.measured, {}, RecordSettings(), nullptr);
  TrainSettings settings = quickTuning();
  settings.options.treesHead = settings.options.treesFeatures = settings.options.treesLearned = 1;
  for (const TuneCandidate& c : tunePlan(settings.options, true))
    EXPECT_EQ(c.options.descriptorInputs, 0) << c.label;
  const Scratch scratch;
  const TuneOutcome outcome = tuneOptions(table, settings, tuneIn(scratch, 1e-9), Manifest(), nullptr);
  ASSERT_EQ(outcome.trials.size(), 1u);
  EXPECT_EQ(modelOptionsText(outcome.options), modelOptionsText(settings.options));
}
