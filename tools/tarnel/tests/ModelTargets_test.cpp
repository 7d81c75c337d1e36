// Models of several targets and of classes: what trains, what the manifest
// records and what prediction gives, against the trainer's own numbers.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>

#include "Console.h"
#include "CalibratedProbabilities.h"
#include "ConvertOptions.h"
#include "Converter.h"
#include "DataSet.h"
#include "IntervalCalibration.h"
#include "Model.h"
#include "ModelDirectory.h"
#include "NullStream.h"
#include "Tarnel.h"
#include "mainPredict.h"
#include "myOptions.h"
#include "trainedModel.h"

using namespace tarnel;
using namespace trainedModel;

namespace {

const double kMissing = std::nan("");

Manifest description(const std::string& target) { return testDescription("ModelTargets", "esol.csv", target); }

// Each seed model's values of every target as tarnelPredict computes them:
// molecule j's target t at j * K + t.
std::vector<double> trainerNumbers(const std::string& modelDir, int seed, Molecule* const* molecules, int n) {
  NullStream quiet;
  const ConsoleRedirect redirect(quiet);
  const std::string dir = modelDir + "/" + seedModelPath(seed);
  std::ifstream optionsFile(dir + "/myOptions");
  const myOptions options(optionsFile);
  Tarnel model(molecules, options, n, dir, 1);
  for (int i = 0; i < n; ++i) model.predictionIndices.push_back(i);
  std::ifstream boundFile(dir + "/bound");
  return model.predictTarget(molecules, initBound(boundFile), 10);
}

class ModelTargetsTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    scratch_ = std::make_unique<Scratch>();
    const EsolColumns c = esolColumns();
    const TrainingTable two =
        tableFromSmiles(c.smiles, {c.measured, c.estimated}, {"measured", "estimated"}, {}, RecordSettings(), nullptr);
    trainModelDirectory(two, smallSettings(), description("measured"), path("two"));
    TrainSettings classes = smallSettings();
    classes.options.classification = 1;
    classes.options.calibrateProbabilities = 1;
    const TrainingTable soluble = tableFromSmiles(c.smiles, {c.soluble}, {"soluble"}, {}, RecordSettings(), nullptr, true);
    trainModelDirectory(soluble, classes, description("soluble"), path("classes"));
  }
  static void TearDownTestSuite() { scratch_.reset(); }
  static std::string path(const std::string& name) { return scratch_->path(name); }
  static inline std::unique_ptr<Scratch> scratch_;
};

}  // namespace

TEST(SeveralTargetTable, EmptyCellsAreMissingLabelsAndBadRowsGiveTheirReason) {
  const std::vector<std::string> smiles = {"CCO", "CCCO", "CCCCO", "c1ccccc1O"};
  const std::vector<double> a = {0.5, kMissing, kMissing, 1}, b = {kMissing, 1, kMissing, 0};
  std::vector<std::string> skipped;
  const TrainingTable table = tableFromSmiles(smiles, {a, b}, {"a b", "c"}, {}, RecordSettings(), &skipped);
  ASSERT_EQ(skipped, std::vector<std::string>{"2: no target value in any of the 2 target columns"});

  // The converter makes the same data set of the same CSV.
  const Scratch scratch;
  writeText(scratch.path("t.csv"), "smiles,a b,c\nCCO,0.5,\nCCCO,,1\nCCCCO,,\nc1ccccc1O,1,0\n");
  ConvertOptions options;
  options.input = scratch.path("t.csv");
  options.targetCol = "a b";
  options.moreTargetCols = {"c"};
  std::ostringstream report;
  EXPECT_EQ(table.dataSetText(), convertInMemory(options, report).dataSet);
  EXPECT_EQ(table.dataSetText().rfind("targets 2 a_b c\n3\n", 0), 0u);
  EXPECT_EQ(table.subset({1}).dataSetText().rfind("targets 2 a_b c\n1\n", 0), 0u);

  // Classes are 0, 1 or missing; any other label is its row's reason.
  const struct {
    double label;
    const char* reason;
  } cases[] = {{1, ""}, {0, ""}, {kMissing, ""}, {2, "1: target 2 \"2\" is not a class"}, {0.5, "1: target 2 \"0.5\""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    std::vector<std::string> why;
    tableFromSmiles({"CCO", "CCCO"}, {{0, 1}, {1, c.label}}, {"a", "b"}, {}, RecordSettings(), &why, true);
    if (*c.reason == 0) {
      EXPECT_TRUE(why.empty()) << why[0];
    } else {
      ASSERT_EQ(why.size(), 1u);
      EXPECT_EQ(why[0].rfind(c.reason, 0), 0u) << why[0];
    }
  }
}

TEST_F(ModelTargetsTest, EverySeedModelsTargetsAreTheTrainersNumbersBitForBit) {
  for (const char* name : {"two", "classes"}) {
    SCOPED_TRACE(name);
    const Model predictor(path(name));
    const int K = predictor.targets();
    // The molecules as the model reads them, predicted by the library and by the trainer.
    const EsolColumns c = esolColumns();
    const std::vector<std::string> few(c.smiles.begin(), c.smiles.begin() + 40);
    std::vector<std::string> statuses;
    std::vector<MoleculeText> texts;
    for (const std::string& s : few) texts.push_back({s, false});
    const std::vector<std::unique_ptr<Molecule>> molecules = predictor.convertTexts(texts, {}, statuses);
    std::vector<Molecule*> pointers;
    for (const auto& m : molecules) pointers.push_back(m.get());
    std::vector<MoleculePrediction> out(pointers.size());
    predictor.predict(pointers.data(), static_cast<int>(pointers.size()), 2, out.data());
    // A classification model's probabilities go through its calibration, as the file holds it.
    std::vector<PlattScaling> calibration(static_cast<std::size_t>(K));
    if (predictor.classification()) {
      ASSERT_TRUE(predictor.calibratedProbabilities());
      calibration = parseProbabilities(readText(path(name) + "/" + kProbabilitiesName), "probabilities", K);
      EXPECT_NE(calibration[0].a, 1.0);
    }
    for (int k = 0; k < predictor.seedModels(); ++k) {
      const std::vector<double> expected = trainerNumbers(path(name), k, pointers.data(), static_cast<int>(pointers.size()));
      for (std::size_t j = 0; j < pointers.size(); ++j)
        for (int t = 0; t < K; ++t) {
          ASSERT_TRUE(out[j].ok()) << out[j].status;
          const double trainer = expected[j * K + t];
          ASSERT_EQ(out[j].perSeedTargets[static_cast<std::size_t>(k * K + t)],
                    predictor.classification() ? calibration[static_cast<std::size_t>(t)].apply(trainer) : trainer)
              << "seed " << k << ", molecule " << j << ", target " << t;
        }
    }
    const MoleculePrediction& p = out[3];
    ASSERT_EQ(p.predictions.size(), static_cast<std::size_t>(K));
    EXPECT_EQ(p.prediction, p.predictions[0]);
    EXPECT_EQ(p.spread, p.spreads[0]);
    EXPECT_EQ(p.perSeed[1], p.perSeedTargets[static_cast<std::size_t>(K)]);
    if (predictor.classification()) {
      EXPECT_GT(p.prediction, 0.0);
      EXPECT_LT(p.prediction, 1.0);
      ASSERT_EQ(p.uncalibrated.size(), 1u);
      EXPECT_NE(p.uncalibrated[0], p.prediction);
    } else {
      EXPECT_TRUE(p.uncalibrated.empty());
    }
  }
}

TEST_F(ModelTargetsTest, TheManifestNamesTheTargetsAndTaskAndEachRegressionTargetHasItsIntervals) {
  const Model two(path("two")), classes(path("classes"));
  EXPECT_EQ(two.targetNames(), (std::vector<std::string>{"measured", "estimated"}));
  EXPECT_FALSE(two.classification());
  EXPECT_EQ(two.manifest().bounds.size(), 8u);
  EXPECT_NE(two.intervals(0), nullptr);
  ASSERT_NE(two.intervals(1), nullptr);
  // Target 2 is calibrated on the validation molecules that have its label only.
  EXPECT_LT(two.intervals(1)->molecules(), two.intervals(0)->molecules());
  EXPECT_EQ(two.intervals(2), nullptr);

  EXPECT_EQ(classes.targetNames(), std::vector<std::string>{"soluble"});
  EXPECT_TRUE(classes.classification());
  EXPECT_EQ(classes.intervals(), nullptr);
  const std::string text = readText(path("classes") + "/manifest");
  EXPECT_NE(text.find("\ntask classification\n"), std::string::npos);
  EXPECT_EQ(text.find("\ntarget 0 "), std::string::npos);
  EXPECT_NE(readText(path("two") + "/manifest").find("\ntarget 0 measured\ntarget 1 estimated\n"), std::string::npos);

  // A task line that the options contradict is refused.
  const std::string broken = replacedLine(text, "task classification", "task regression");
  std::istringstream in(broken);
  EXPECT_NE(fatalMessage([&] { parseManifest(in, "m"); }).find("task must be classification"), std::string::npos);
}

// A target is calibrated only with enough validation molecules of each class.
TEST(ProbabilityCalibration, ATargetWithTooFewOfAClassKeepsItsProbabilities) {
  for (const int ones : {kCalibrationMinimumPerClass - 1, kCalibrationMinimumPerClass}) {
    SCOPED_TRACE(ones);
    // Two targets, two seed models: target 1's labels are all present, target 0 misses some.
    std::vector<double> labels;
    std::vector<std::vector<double>> perSeed;
    for (int i = 0; i < 40; ++i) {
      const double first = i % 2, second = i < ones ? 1 : 0;
      labels.push_back(i % 5 == 0 ? kMissing : first);
      labels.push_back(second);
      perSeed.push_back({first == 1 ? 0.3 : 0.2, second == 1 ? 0.45 : 0.4, first == 1 ? 0.35 : 0.25, second == 1 ? 0.5 : 0.4});
    }
    const std::vector<PlattScaling> s = fitProbabilityCalibration(labels, perSeed, 2);
    ASSERT_EQ(s.size(), 2u);
    EXPECT_NE(s[0].a, 1.0);  // 16 of each class present
    EXPECT_EQ(s[1].a == 1.0 && s[1].b == 0.0, ones < kCalibrationMinimumPerClass);
    EXPECT_EQ(parseProbabilities(probabilitiesText(s), "p", 2)[1].b, s[1].b);
  }
}
