// The descriptor inputs of the output network: the scaling file, training
// through the library against the trainer's own numbers, explanations that
// still add up, and the refusals of molecules that cannot have them.

#include "DescriptorInputs.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <set>

#include "Console.h"
#include "DataSet.h"
#include "Model.h"
#include "NullStream.h"
#include "Tarnel.h"
#include "ValidationSplit.h"
#include "myOptions.h"
#include "trainedModel.h"

using namespace tarnel;
using namespace trainedModel;

namespace {

constexpr int kMolecules = 120;

TrainSettings descriptorSettings() {
  TrainSettings s = smallSettings();
  s.models = 2;
  s.threads = 2;
  s.options.descriptorInputs = 1;
  return s;
}

// One model with descriptor inputs on the first ESOL molecules, trained once.
class DescriptorInputsTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    scratch_ = std::make_unique<Scratch>();
    const EsolColumns c = esolColumns(kMolecules);
    const TrainingTable table = tableFromSmiles(c.smiles, c.measured, {}, RecordSettings(), nullptr);
    trainModelDirectory(table, descriptorSettings(), testDescription("DescriptorInputs_test", "esol.csv", "logS"),
                        modelDir());
  }
  static void TearDownTestSuite() { scratch_.reset(); }
  static std::string modelDir() { return scratch_->path("model"); }
  static inline std::unique_ptr<Scratch> scratch_;
};

}  // namespace

TEST(DescriptorScaling, TextRoundTripsAndScaledValuesAreCentredClippedAndFinite) {
  const int D = descriptorInputCount();
  std::vector<double> raw;
  const std::vector<std::string> smiles = {"CCO", "c1ccccc1O", "CC(=O)Nc1ccc(O)cc1", "CCCCCCCCCCCCCCCC(=O)O", "N"};
  for (const std::string& s : smiles) {
    std::vector<double> row(static_cast<std::size_t>(D));
    ASSERT_TRUE(rawDescriptorInputs(s, row.data())) << s;
    raw.insert(raw.end(), row.begin(), row.end());
  }
  const DescriptorScaling scaling = DescriptorScaling::fit(raw, smiles.size());
  const DescriptorScaling again = DescriptorScaling::parse(scaling.text(), "scaling");
  EXPECT_EQ(again.text(), scaling.text());

  std::vector<double> a(static_cast<std::size_t>(D)), b(a.size());
  for (std::size_t r = 0; r < smiles.size(); ++r) {
    scaling.apply(raw.data() + r * D, a.data());
    again.apply(raw.data() + r * D, b.data());
    EXPECT_EQ(a, b);
    for (double z : a) EXPECT_TRUE(std::isfinite(z) && std::abs(z) <= kDescriptorClip) << z;
  }
  // The median molecule's values are the centres; a value RDKit could not compute, or far off, is held in range.
  std::vector<double> odd(raw.begin() + 2 * D, raw.begin() + 3 * D);
  odd[0] = std::numeric_limits<double>::quiet_NaN();
  odd[1] = 1e300;
  scaling.apply(odd.data(), a.data());
  EXPECT_EQ(a[0], 0.0);
  EXPECT_EQ(a[1], kDescriptorClip);
  std::vector<double> unread(static_cast<std::size_t>(D), -1.0);
  EXPECT_FALSE(rawDescriptorInputs("C1CC", unread.data()));
  EXPECT_EQ(unread[0], -1.0);
}

TEST(DescriptorScaling, MalformedFilesAreRefusedInOneLine) {
  const std::vector<double> raw(static_cast<std::size_t>(descriptorInputCount()) * 2, 1.0);
  const std::string good = DescriptorScaling::fit(raw, 2).text();
  const std::string firstName = good.substr(good.find('\n') + 1, good.find(' ', good.find('\n')) - good.find('\n') - 1);
  const struct {
    std::string text, expected;
  } cases[] = {
      {"", "on the first line"},
      {"descriptor-scaling 3\n", "on the first line"},
      {replacedLine(good, firstName + " ", "other 1 1"), "line 2: expected \"" + firstName},
      {replacedLine(good, firstName + " ", firstName + " 1 0"), "the spread above 0"},
      {replacedLine(good, firstName + " ", firstName + " x 1"), "line 2"},
      {good.substr(0, good.rfind('\n', good.size() - 2) + 1), "expected"},
      {good + "extra\n", "unexpected \"extra\""},
  };
  for (const auto& c : cases) {
    const std::string message = fatalMessage([&] { DescriptorScaling::parse(c.text, "dir/descriptorScaling"); });
    EXPECT_NE(message.find("dir/descriptorScaling: "), std::string::npos) << message;
    EXPECT_NE(message.find(c.expected), std::string::npos) << message;
    EXPECT_EQ(message.find('\n'), message.size() - 1) << message;
  }
}

TEST_F(DescriptorInputsTest, PredictionGivesTheTrainersOwnValidationNumbers) {
  const EsolColumns c = esolColumns(kMolecules);
  const TrainValidation split = splitValidation(kMolecules, descriptorSettings().validationShare, 1);
  std::vector<std::string> smiles;
  for (int v : split.validation) smiles.push_back(c.smiles[v]);
  const Model predictor(modelDir());
  const std::vector<MoleculePrediction> out = predictor.predictSmiles(smiles, {}, 2);
  for (int k = 0; k < 2; ++k) {
    // The trainer's ensemble of its kept epochs on its validation molecules, as it logged them.
    std::ifstream log(modelDir() + "/fold0/model" + std::to_string(k) + "/logTPVal");
    for (std::size_t i = 0; i < smiles.size(); ++i) {
      double logged = 0, label = 0;
      ASSERT_TRUE(log >> logged >> label);
      ASSERT_TRUE(out[i].ok()) << out[i].status;
      EXPECT_NEAR(out[i].perSeed[k], logged, 1e-5 * std::max(1.0, std::abs(logged))) << "seed " << k << ", molecule " << i;
      EXPECT_NEAR(label, c.measured[split.validation[i]], 1e-5);
    }
  }
  // A directory that records the extension names its files in the manifest.
  const std::string manifest = readText(modelDir() + "/manifest");
  EXPECT_NE(manifest.find(" descriptorScaling\n"), std::string::npos);
  EXPECT_NE(manifest.find(" fold0/model1/descriptorInputs\n"), std::string::npos);
}

TEST_F(DescriptorInputsTest, ContributionsAddUpAndMoleculesWithoutSmilesGetAReason) {
  const EsolColumns c = esolColumns(12);
  const Model predictor(modelDir());
  std::vector<MoleculeText> texts;
  for (const std::string& s : c.smiles) texts.push_back({s, false});
  std::vector<std::string> statuses, smiles;
  const std::vector<std::unique_ptr<Molecule>> molecules = predictor.convertTexts(texts, {}, statuses, nullptr, nullptr, &smiles);
  std::vector<Molecule*> pointers;
  for (const auto& m : molecules) pointers.push_back(m.get());
  const int n = static_cast<int>(pointers.size());
  const std::vector<ExplainedMolecule> explained = predictor.explain(pointers.data(), smiles.data(), n);
  const std::vector<MoleculePrediction> predicted = predictor.predictSmiles(c.smiles, {}, 1);
  std::set<double> baselines;
  for (int i = 0; i < n; ++i) {
    ASSERT_TRUE(explained[i].ok()) << explained[i].status;
    const Contributions& mean = explained[i].result.mean;
    EXPECT_NEAR(mean.prediction, predicted[i].prediction, 1e-12);
    EXPECT_NEAR(mean.gap(), 0.0, 1e-9);
    baselines.insert(mean.baseline);
  }
  // The descriptors sit in the baseline: it is the molecule's own.
  EXPECT_GT(baselines.size(), 1u);

  const std::string why = "the model's descriptor inputs need the molecule's SMILES";
  std::vector<MoleculePrediction> out(pointers.size());
  predictor.predict(pointers.data(), n, 1, out.data());
  EXPECT_EQ(out[0].status, why);
  EXPECT_EQ(predictor.explain(pointers.data(), n)[0].status, why);
}

TEST(DescriptorInputs, TheBatchTrainerRefusesTheKeyForADataSetFileBeforeWritingAnything) {
  Scratch scratch;
  NullStream quiet;
  const ConsoleRedirect redirect(quiet);
  std::ifstream in(std::string(TARNEL_SOURCE_DIR) + "/data/esol.dat");
  const DataSet data(in, 1, "esol.dat");
  const std::vector<Molecule*> molecules = data.pointers();
  myOptions options;
  options.descriptorInputs = 1;
  const std::string message = fatalMessage([&] { Tarnel(molecules.data(), options, data.numMolecules, scratch.path(""), 0); });
  EXPECT_NE(message.find("descriptorInputs 1: the molecules carry no descriptor inputs; a data set file carries none"),
            std::string::npos)
      << message;
  EXPECT_EQ(message.find('\n'), message.size() - 1) << message;
  EXPECT_TRUE(std::filesystem::is_empty(scratch.path("")));
}

TEST_F(DescriptorInputsTest, WithTheTreesHeadTheNetworksPredictAsWithout) {
  // The trees' reading of each SMILES gives the descriptor inputs too; the networks must not see a difference.
  const EsolColumns c = esolColumns(kMolecules);
  const TrainingTable table = tableFromSmiles(c.smiles, c.measured, {}, RecordSettings(), nullptr);
  TrainSettings settings = descriptorSettings();
  settings.options.treesHead = 1;
  Scratch scratch;
  trainModelDirectory(table, settings, testDescription("DescriptorInputs_test", "esol.csv", "logS"),
                      scratch.path("model"));
  const std::vector<std::string> smiles(c.smiles.begin(), c.smiles.begin() + 70);
  const std::vector<MoleculePrediction> with = Model(scratch.path("model")).predictSmiles(smiles, {}, 2);
  const std::vector<MoleculePrediction> without = Model(modelDir()).predictSmiles(smiles, {}, 2);
  for (std::size_t i = 0; i < smiles.size(); ++i) {
    ASSERT_TRUE(with[i].ok()) << with[i].status;
    EXPECT_EQ(with[i].network, without[i].prediction) << i;
  }
}
