// The option table against the trainer's own reader and checks, the options
// file reader's refusals, and the reference page written from the table.

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>

#include "General.h"
#include "ModelOptions.h"
#include "OptionRow.h"
#include "OptionsMarkdown.h"
#include "myOptions.h"

namespace tarnel {
namespace {

std::string errorOf(const std::function<void()>& run) {
  try {
    run();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "";
}

myOptions trainerReads(const std::string& text) {
  std::istringstream in(text);
  return myOptions(in);
}

// Every range edge the table states is what the trainer's validate() accepts,
// and one step past it what validate() refuses: the two cannot drift apart.
TEST(OptionTable, RangesAgreeWithTheTrainersChecks) {
  const ModelOptions defaults;
  for (const OptionRow& entry : optionTable()) {
    // The trainer's reader refuses classes 0 itself and leaves seed and folds unchecked.
    const std::string key = entry.key;
    const bool trainerChecks = key != "classes" && key != "folds" && key != "seed";
    const double step = entry.integer ? 1 : 1e-4;
    std::vector<std::pair<double, bool>> probes;
    probes.push_back({entry.lowOpen ? entry.low + step : entry.low, true});
    probes.push_back({entry.lowOpen ? entry.low : entry.low - step, false});
    if (!std::isinf(entry.high) && entry.high < 2147483647) {
      probes.push_back({entry.high, true});
      probes.push_back({entry.high + step, false});
    }
    for (const auto& [value, accepted] : probes) {
      ModelOptions o = defaults;
      if (entry.integer) o.*(entry.intMember) = static_cast<int>(value);
      else o.*(entry.realMember) = value;
      if (key == "epsilon") o.epsilonMin = 0;  // keep the pairs in order
      if (key == "balance") o.classification = 1;
      if (trainerChecks) {
        const myOptions trainer = trainerReads(modelOptionsText(o));
        EXPECT_EQ(errorOf([&] { trainer.validate(); }).empty(), accepted) << entry.key << " = " << value;
      }
      EXPECT_EQ(errorOf([&] { checkModelOptions(o, "t"); }).empty(), accepted) << entry.key << " = " << value;
    }
  }
  // The written text reads back as the same values in the trainer.
  ModelOptions o;
  o.parentBond = 1;
  const myOptions trainer = trainerReads(modelOptionsText(o));
  EXPECT_EQ(trainer.MNN_OUTPUTS_NUMBER, o.MNN_OUTPUTS_NUMBER);
  EXPECT_EQ(trainer.epsilon, o.epsilon);
  for (const auto& extension : trainer.extensions())
    EXPECT_EQ(extension.value, findOption(extension.key)->value(o)) << extension.key;
}

TEST(OptionTable, OptionFilesRefuseSlipsWithTheIntendedKey) {
  struct Case {
    const char* text;
    const char* message;
  };
  const Case cases[] = {
      {"n_epochs 50", "f: unknown option 'n_epochs' (did you mean nEpochs?)"},
      {"nEpoch 50", "f: unknown option 'nEpoch' (did you mean nEpochs?)"},
      {"learning-rate 0.1", "f: unknown option 'learning-rate' (did you mean epsilon?)"},
      {"zzz 1", "f: unknown option 'zzz'"},
      {"nEpochs 1.2e1", "f: option nEpochs: expected an integer, got '1.2e1'"},
      {"epsilon nan", "f: option epsilon: expected a finite decimal number, got 'nan'"},
      {"nEpochs", "f: option nEpochs has no value"},
  };
  for (const Case& c : cases) {
    std::istringstream in(c.text);
    ModelOptions o;
    EXPECT_EQ(errorOf([&] { readModelOptions(in, "f", o); }), c.message) << c.text;
  }
  EXPECT_EQ(optionSuggestion("nEpochs", OptionNaming::python), " (did you mean n_epochs?)");
  EXPECT_EQ(optionSuggestion("--epoch", OptionNaming::flag), " (did you mean --epochs?)");
}

TEST(OptionTable, ChecksNameTheKeyAndTheRange) {
  struct Case {
    const char* text;
    const char* message;
  };
  const Case cases[] = {
      {"childSums 2", "s: childSums must be 0 or 1"},
      {"batchBlocks 0", "s: batchBlocks must be at least 1"},
      {"MNN_HIDDEN_UNITS 1025", "s: MNN_HIDDEN_UNITS must lie between 1 and 1024"},
      {"epsilon 0", "s: epsilon must be above 0"},
      {"epsilonMin -0.1", "s: epsilonMin must not be negative"},
      {"weightDecay -0.1", "s: weightDecay must not be negative"},
      {"epsilon 0.001 epsilonMin 0.002", "s: epsilonMin must not exceed epsilon"},
  };
  for (const Case& c : cases) {
    std::istringstream in(c.text);
    ModelOptions o;
    readModelOptions(in, "s", o);
    EXPECT_EQ(errorOf([&] { checkModelOptions(o, "s"); }), c.message) << c.text;
  }
}

// Option lines written before (extensions named only when on) read as they
// were meant: an extension left out is off, not today's default.
TEST(OptionTable, RecordedOptionTextReadsBack) {
  const std::string recorded =
      "classes 1\nONN_OUTPUTS_NUMBER 1\nONN_HIDDEN_UNITS 15\nMNN_OUTPUTS_NUMBER 15\nMNN_HIDDEN_UNITS 15\nseed 3\n"
      "epsilon 0.02\nnEpochs 150\nbatchBlocks 5\nfolds 1\nepsilonMin 0.003\nepsEpoch 150\nproperties 1\nadam 1\n";
  std::istringstream in(recorded);
  ModelOptions o = extensionsOff(ModelOptions());
  EXPECT_TRUE(readModelOptions(in, "m", o));
  EXPECT_EQ(o.adam, 1);
  EXPECT_EQ(o.childSums + o.atomInputs + o.parentBond + o.linearOutput, 0);
  EXPECT_EQ(modelOptionsText(o), recorded);
  EXPECT_NE(modelOptionsFileText(o).find("childSums 0\n"), std::string::npos);
}

TEST(OptionTable, ReferencePageIsUpToDate) {
  std::ifstream in(TARNEL_SOURCE_DIR "/docs/options.md");
  std::stringstream page;
  page << in.rdbuf();
  EXPECT_EQ(page.str(), optionsMarkdown())
      << "docs/options.md differs from the option table: run build/tarnelOptionsDoc > docs/options.md";
}

}  // namespace
}  // namespace tarnel
