#include "ModelManifest.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "ModelDirectory.h"
#include "trainedModel.h"

using namespace tarnel;

using namespace trainedModel;

namespace {

class ManifestTest : public TrainedModelTest {
 protected:
  static std::string manifestPath() { return modelDir() + "/manifest"; }
};

}  // namespace

TEST_F(ManifestTest, RoundTripKeepsEveryField) {
  const Manifest m = openModelDirectory(modelDir());
  EXPECT_EQ(m.models.size(), 3u);
  EXPECT_EQ(m.models[2].seed, m.options.seed + 2);
  EXPECT_EQ(m.vocabulary.front(), "O");
  EXPECT_EQ(m.bounds.size(), 6u);
  EXPECT_EQ(m.trainingMolecules + m.validationMolecules, 1128);
  Manifest odd = m;
  odd.commandLine = "tarnel train 'a b.csv' --target-col 'back\\slash\nnew line'";
  odd.conversion.logPSource = "clogP";
  odd.conversion.record.aromatic = true;
  odd.conversion.record.standardize.largestFragment = true;
  odd.bounds[4] = 0.1 + 0.2;  // needs all 17 digits
  // Switches that are off have no line: they must not read back as today's defaults.
  odd.options.childSums = 0;
  odd.options.adam = 0;
  odd.options.parentBond = 1;
  odd.options.weightDecay = 0.01;
  odd.tune = {"plan 5 candidates, tried 2", "candidate 1 MAE 0.5 RMSE 0.7 seconds 3.0: weightDecay 0.01",
              "chosen 1: back\\slash\nnew line"};
  std::istringstream text(manifestText(odd));
  const Manifest back = parseManifest(text, "test");
  EXPECT_EQ(manifestText(back), manifestText(odd));
  EXPECT_EQ(back.commandLine, odd.commandLine);
  EXPECT_EQ(back.bounds[4], 0.1 + 0.2);
  EXPECT_EQ(back.conversion.logPSource, "clogP");
  EXPECT_TRUE(back.conversion.record.standardize.largestFragment);
  EXPECT_EQ(back.options.childSums, 0);
  EXPECT_EQ(back.options.adam, 0);
  EXPECT_EQ(back.options.parentBond, 1);
  EXPECT_EQ(back.options.atomInputs, 1);
  EXPECT_EQ(back.options.weightDecay, 0.01);
  EXPECT_EQ(back.options.dropout, 0.0);  // no line: off, whatever today's default
  EXPECT_EQ(back.tune, odd.tune);
}

TEST_F(ManifestTest, DamagedManifestIsRefusedNamingTheLine) {
  // Each row replaces one line of this valid text, so the damage is the only reason for a refusal.
  // A replacement may hold two lines, which is how the duplicate and unknown keys get in.
  const std::string good = readText(manifestPath());
  const struct {
    std::string from, to, message;
  } cases[] = {
      {"tarnel-model-directory", "tarnel-model-directory 2", "format version 2 is newer"},
      {"bounds", "bounds 1 2 3", "bounds must hold 6 numbers"},
      {"bounds", "", "no bounds line"},
      {"max-children", "max-children four", "max-children is \"four\""},
      {"models", "models 4", "models says 4 but there are 3 model lines"},
      {"model 1", "model 2 seed 2 epochs 1", "numbered 0, 1, ... in order"},
      {"vocabulary", "vocabulary C Xx", "\"Xx\", which is no element"},
      {"explicit-h", "explicit-h maybe", "explicit-h must be yes or no"},
      {"aromatic", "aromatic no\naromatic yes", "the key aromatic appears twice"},
      {"split-seed", "split-seed 1\ncolour blue", "unknown key colour"},
      {"option epsilon", "option epsilon fast", "option epsilon"},
      {"file", "file 1234 fold0/model0/myOptions", "expected \"file SHA256 PATH\""},
      {"file", "file " + std::string(64, 'a') + " ../elsewhere", "leaves the model directory"},
  };
  for (const auto& c : cases) {
    std::istringstream text(replacedLine(good, c.from, c.to));
    // The name passed here is only for messages; the text comes from memory.
    const std::string message = fatalMessage([&] { parseManifest(text, "m/manifest"); });
    EXPECT_NE(message.find("m/manifest"), std::string::npos) << message;
    EXPECT_NE(message.find(c.message), std::string::npos) << c.to << " gave: " << message;
  }
}

TEST_F(ManifestTest, ChangedFilesAndMissingManifestAreRefused) {
  const std::string copy = scratch_->path("copy");
  std::filesystem::copy(modelDir(), copy, std::filesystem::copy_options::recursive);
  const Manifest m = loadManifest(copy);
  // The weights file is named after the epoch that was kept, so its path has to be taken from the
  // manifest.
  const std::string weights = copy + "/" + seedModelPath(1) + "/ONN" + std::to_string(m.models[1].keptEpochs[0]);
  // One added space is enough to change the file's checksum.
  writeText(weights, readText(weights) + " ");
  EXPECT_NE(fatalMessage([&] { openModelDirectory(copy); }).find(weights + " has changed"), std::string::npos);

  // A manifest edited to agree with nothing on disk.
  std::filesystem::remove_all(copy);
  // Starts from a fresh copy, as the altered weights would otherwise be a second reason to refuse.
  std::filesystem::copy(modelDir(), copy, std::filesystem::copy_options::recursive);
  // The edited line is well formed, so only the comparison with the seed models' own options can
  // reveal it.
  writeText(copy + "/manifest", replacedLine(readText(copy + "/manifest"), "max-children", "max-children 5"));
  EXPECT_NE(fatalMessage([&] { openModelDirectory(copy); }).find("MAX_CHILDREN does not match"), std::string::npos);

  std::filesystem::remove(copy + "/manifest");
  EXPECT_NE(fatalMessage([&] { openModelDirectory(copy); }).find("cannot open " + copy + "/manifest"),
            std::string::npos);
}
