/*
 * Builds data sets as text in memory, loads them through DataSet and compares the stored values,
 * the printed log and the refusal messages with exact expectations. Small helpers write the
 * records, load the text and capture either the output or the fatal message. The scaling tests
 * share one pattern: the training molecules are normalised first, which leaves their range in the
 * DataSet, and the remaining molecules are then scaled with that range. Later tests repeat this
 * for files whose header names several targets, where a label may be missing.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>

#include "DataSet.h"
#include "testSupport.h"

using testSupport::fatalMessage;

namespace {

// A record with one carbon atom and the given target and logP.
std::string record(double target, double logP) {
  // The stream writes six significant digits by default, so only short values come back exactly as
  // given.
  std::ostringstream text;
  // The word "lab" stands before the target, and the logP is the last word of the record. A
  // one-digit logP and its newline are therefore the final two characters, which a test below cuts
  // off.
  text << "m\nx\n  1  0  0  0  0  0  0  0  0  0999 V2000\n    0.0 0.0 0.0 C   0  0  0  0  0\nM  END\nlab " << target
       << " " << logP << "\n";
  return text.str();
}

// The count goes on the first line. With fewer than ten records it is one character, so substr(1)
// strips it and a test can put a wrong count in front.
std::string dataSetText(const std::vector<std::pair<double, double>>& values) {
  std::string text = std::to_string(values.size()) + "\n";
  for (const auto& [target, logP] : values) text += record(target, logP);
  return text;
}

// Owns the loaded set. The raw pointers that pointers() gives refer to molecules owned by data, so
// a Loaded must outlive them.
struct Loaded {
  std::unique_ptr<DataSet> data;
  std::string out;
};

// The message a data set of this text is refused with.
std::string loadError(const std::string& text) {
  return fatalMessage([&] {
    std::istringstream in(text);
    // The name passed here is the prefix of the expected messages.
    DataSet data(in, 1, "set.dat");
  });
}

Loaded load(const std::string& text) {
  std::istringstream in(text);
  testing::internal::CaptureStdout();
  auto data = std::make_unique<DataSet>(in, 1, "set.dat");
  return {std::move(data), testing::internal::GetCapturedStdout()};
}

// Runs one normalisation call and returns what it printed.
template <typename Call>
std::string printed(Call call) {
  // Capturing also keeps the normalisation log out of the test output when a caller ignores the
  // result.
  testing::internal::CaptureStdout();
  call();
  return testing::internal::GetCapturedStdout();
}

}  // namespace

TEST(DataSet, ReadsTheFixtureInFileOrder) {
  std::ifstream in(testSupport::fixture("small.dat"));
  testing::internal::CaptureStdout();
  DataSet data(in, 1);
  const std::string out = testing::internal::GetCapturedStdout();
  ASSERT_EQ(data.numMolecules, 4);
  // The whole log is compared, order included: the radical and isotope notices come after the line
  // of molecule 2, the one being loaded when they are printed.
  EXPECT_EQ(out,
            "quorin: number of molecules in dataset = 4\nLOADING MOLECULES...\nloading molecule 0\nloading molecule 1\n"
            "loading molecule 2\nRADICALS ********** \nISOTOPES ****** \nloading molecule 3\n...DONE\n");
  // Until a normalising call runs, target and rawTarget hold the same value.
  const double targets[] = {-1.64, 0.52, -2.5, 1.1};
  for (int i = 0; i < 4; ++i) {
    EXPECT_DOUBLE_EQ(data.molecules[i]->rawTarget, targets[i]);
    EXPECT_DOUBLE_EQ(data.molecules[i]->target, targets[i]);
    EXPECT_TRUE(data.molecules[i]->atomSymbols.empty());  // lightened
  }
  EXPECT_EQ(data.pointers()[3], data.molecules[3].get());
}

// A count of 0 loads normally. It is only scaling an empty training set that is refused, as a
// later test shows.
TEST(DataSet, EmptyDataSet) {
  const Loaded loaded = load("0\n");
  EXPECT_EQ(loaded.data->numMolecules, 0);
  EXPECT_TRUE(loaded.data->molecules.empty());
  EXPECT_EQ(loaded.out, "quorin: number of molecules in dataset = 0\nLOADING MOLECULES...\n...DONE\n");
}

TEST(DataSet, RefusesBadCountsAndNamesTheFailingMolecule) {
  struct Case {
    std::string text;
    std::string message;
  };
  const std::string two = dataSetText({{1, 0}, {2, 0}});
  // Molecules are numbered from 0 in the messages, so a count of 3 with two records fails at
  // molecule 2. Byte offsets start at 0 as well: after "1\n" and one record the surplus "m" is at
  // 2 plus the record's size, and "junk" follows a newline and two spaces, hence size + 3.
  const Case cases[] = {
      {"", "set.dat: expected the number of molecules, found the end of the file\n"},
      {"-1\n", "set.dat: expected the number of molecules (0 or more), found \"-1\"\n"},
      {"two\n", "set.dat: expected the number of molecules (0 or more), found \"two\"\n"},
      {"3" + two.substr(1), "set.dat: molecule 2: expected the first header word (molecule name), found the end of the file\n"},
      {two.substr(0, two.size() - 2), "set.dat: molecule 1: expected the logP value, found the end of the file\n"},
      // More records than the count, or anything else after the last one.
      {"1" + two.substr(1), "set.dat: expected only blank space after the 1 molecules of the count, found \"m\" at byte " +
                                std::to_string(2 + record(1, 0).size()) + "\n"},
      {two + "\n  junk 3\n", "set.dat: expected only blank space after the 2 molecules of the count, found \"junk\" at byte " +
                                std::to_string(two.size() + 3) + "\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(loadError(c.text), c.message) << c.text;
  EXPECT_EQ(load(two + "\n \t\n\n").data->numMolecules, 2);
}

TEST(DataSet, TrainingScaleAndSummary) {
  const Loaded loaded = load(dataSetText({{1, 0}, {3, 0}, {5, 0}}));
  DataSet& data = *loaded.data;
  const auto set = data.pointers();
  // Targets 1, 3 and 5 span 4, so 3 becomes (3 - 1) / 4 - 0.5 = 0. The printed deviation divides
  // by the count: sqrt((0.25 + 0 + 0.25) / 3) = 0.408248.
  const std::string out = printed([&] { data.normalizeTargets(set.data(), 3); });
  EXPECT_EQ(out,
            "calcuating mean and std \n...\n1 -0.5\n3 0\n5 0.5\nnew_mean=0 new_std=0.408248\nmin=1 max=5\nnoLogP=1\n");
  EXPECT_DOUBLE_EQ(set[0]->target, -0.5);
  EXPECT_DOUBLE_EQ(set[2]->target, 0.5);
  EXPECT_DOUBLE_EQ(set[2]->rawTarget, 5);
  // Set to 1 because every logP in the set is 0.
  EXPECT_EQ(data.noLogP, 1);
  EXPECT_EQ(data.minTarget, 1);
  EXPECT_EQ(data.maxTarget, 5);
  EXPECT_EQ(data.lowerBound, -0.5);
  EXPECT_EQ(data.upperBound, 0.5);
  EXPECT_EQ(set[1]->logP, 0);
}

TEST(DataSet, OtherSetsUseTheTrainingRange) {
  const Loaded loaded = load(dataSetText({{2, 2}, {4, 4}, {6, 3}, {0, 8}}));
  DataSet& data = *loaded.data;
  const auto all = data.pointers();
  // Only the first two molecules are training data, which gives a target range of 2 to 4.
  printed([&] { data.normalizeTargets(all.data(), 2); });
  EXPECT_EQ(data.noLogP, 0);
  EXPECT_DOUBLE_EQ(all[0]->logP, 0.5);  // 2 / 2 - 0.5: the minimum is not subtracted
  EXPECT_DOUBLE_EQ(all[1]->logP, 1.5);
  // This overload takes the maximum before the minimum. Values outside the range are not clamped:
  // 6 becomes (6 - 2) / 2 - 0.5 = 1.5 and 0 becomes -1.5.
  const std::string out = printed([&] { data.normalizeTargets(all.data() + 2, 2, data.maxTarget, data.minTarget); });
  EXPECT_EQ(out, "calcuating mean and std \n..\n6 1.5\n0 -1.5\nnew_mean=0 new_std=1.5\nmin=2 max=4\nnoLogP=0\n");
  EXPECT_DOUBLE_EQ(all[2]->rawTarget, 6);
  EXPECT_DOUBLE_EQ(all[3]->logP, 3.5);  // 8 / 2 - 0.5, with the training logP range
  // An empty set prints a zero summary rather than 0/0.
  EXPECT_EQ(printed([&] { data.normalizeTargets(all.data(), 0, 4, 2); }),
            "calcuating mean and std \n\nnew_mean=0 new_std=0\nmin=2 max=4\nnoLogP=0\n");
}

TEST(DataSet, ZeroLogPIsLeftAloneInBothOverloads) {
  const Loaded loaded = load(dataSetText({{1, 0}, {2, 0}, {3, 0}}));
  DataSet& data = *loaded.data;
  const auto all = data.pointers();
  printed([&] { data.normalizeTargets(all.data(), 2); });
  printed([&] { data.normalizeTargets(all.data() + 2, 1, data.maxTarget, data.minTarget); });
  // With every logP 0 the logP range is 0 too, and scaling would divide 0 by 0.
  for (Molecule* m : all) EXPECT_EQ(m->logP, 0);
  // The training range is 1 to 2, so 3 becomes (3 - 1) / 1 - 0.5.
  EXPECT_DOUBLE_EQ(all[2]->target, 1.5);  // outside -0.5..0.5
}

TEST(DataSet, RefusesRangesThatCannotScale) {
  const Loaded loaded = load(dataSetText({{2, 1}, {2, 1}}));
  DataSet& data = *loaded.data;
  const auto all = data.pointers();
  EXPECT_EQ(fatalMessage([&] { data.normalizeTargets(all.data(), 0); }),
            "normalizeTargets: the training set is empty; there is no range to scale with\n");
  EXPECT_EQ(fatalMessage([&] { data.normalizeTargets(all.data(), 2); }),
            "normalizeTargets: all 2 training targets are equal; their range is 0 and the scaled values would not "
            "be numbers\n");
  // The overload with a given range refuses one whose ends are equal.
  EXPECT_NE(fatalMessage([&] { data.normalizeTargets(all.data(), 2, 1, 1); }).find("is empty"), std::string::npos);
}

namespace {

// A record with one carbon atom, the given target words and logP 0.
std::string recordWith(const std::string& targets) {
  // The targets come in as text, so a case can hold several values, NA or a word that is no
  // number, which record() cannot express.
  return "m\nx\n  1  0  0  0  0  0  0  0  0  0999 V2000\n    0.0 0.0 0.0 C   0  0  0  0  0\nM  END\nlab " + targets +
         " 0\n";
}

std::vector<Molecule*> everyMolecule(const DataSet& data) { return data.pointers(); }

}  // namespace

TEST(DataSet, SeveralTargetsReadWithTheirNamesAndMissingLabels) {
  // The header line comes before the molecule count.
  const Loaded l = load("targets 2 solubility logD\n3\n" + recordWith("1 NA") + recordWith("NA -2.5") +
                        recordWith("3 4"));
  EXPECT_EQ(l.data->targetNames, (std::vector<std::string>{"solubility", "logD"}));
  EXPECT_EQ(l.data->targetCount(), 2);
  const Molecule& first = *l.data->molecules[0];
  EXPECT_EQ(first.rawTargetAt(0), 1.0);
  // NA is stored as NaN, which equals nothing, itself included, so it has to be tested with isnan.
  EXPECT_TRUE(std::isnan(first.rawTargetAt(1)));
  EXPECT_TRUE(std::isnan(l.data->molecules[1]->rawTargetAt(0)));
  EXPECT_EQ(l.data->molecules[1]->rawTargetAt(1), -2.5);
  // A file without the header has one target.
  EXPECT_EQ(load(dataSetText({{1, 0}})).data->targetCount(), 1);
}

TEST(DataSet, RefusesBadTargetHeadersAndMissingLabelsWithoutThem) {
  struct Case {
    std::string text;
    std::string message;
  };
  // Targets are counted from 1 in these messages, while molecules are counted from 0.
  const Case cases[] = {
      {"targets 0 a\n1\n", "set.dat: expected the number of targets (1 to 1024) after \"targets\", found \"0\"\n"},
      {"targets two a b\n", "set.dat: expected the number of targets (1 to 1024) after \"targets\", found \"two\"\n"},
      {"targets 2 a a\n1\n", "set.dat: the target name \"a\" is given twice\n"},
      {"targets 2 a", "set.dat: expected the name of target 2, found the end of the file\n"},
      {"targets 2 a b\n1\n" + recordWith("1 x"),
       "set.dat: molecule 0: expected target value (a number or NA) 2, found \"x\"\n"},
      // Without the header a record holds one target, a number.
      {"1\n" + recordWith("NA"), "set.dat: molecule 0: expected the target value, found \"NA\"\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(loadError(c.text), c.message) << c.text;
}

TEST(DataSet, EachTargetIsScaledOnItsOwnLabelledRange) {
  Loaded l = load("targets 2 a b\n4\n" + recordWith("1 10") + recordWith("3 NA") + recordWith("5 30") +
                  recordWith("7 0"));
  std::vector<Molecule*> all = everyMolecule(*l.data);
  testing::internal::CaptureStdout();
  // Must run before the next call, which is given no range and uses the one found here. Molecule 3
  // is left out, so its 7 and 0 do not widen the ranges.
  l.data->normalizeEachTarget(all.data(), 3, false);
  l.data->normalizeEachTargetLike(all.data() + 3, 1, false);
  testing::internal::GetCapturedStdout();
  // The training range of a is 1..5 and of b 10..30 (the missing label left out).
  EXPECT_EQ(l.data->bounds(), (std::vector<double>{1, 5, -0.5, 0.5, 0, 0, 10, 30}));
  // The first target is kept in target and the following ones in moreTargets, so moreTargets[0] is
  // b.
  EXPECT_EQ(all[0]->target, -0.5);
  EXPECT_EQ(all[2]->moreTargets[0], 0.5);
  EXPECT_TRUE(std::isnan(all[1]->moreTargets[0]));
  // For a, (7 - 1) / 4 - 0.5 = 1; for b, (0 - 10) / 20 - 0.5 = -1.
  EXPECT_EQ(all[3]->target, 1.0);
  EXPECT_EQ(all[3]->moreTargets[0], -1.0);
  EXPECT_EQ(all[3]->rawTargetAt(1), 0.0);
}

TEST(DataSet, RefusesTargetsThatCannotBeLearnt) {
  struct Case {
    std::string records;
    bool classification;
    std::string message;
  };
  // Target a is valid in each case, so the refusal comes from b alone and has to name it.
  const Case cases[] = {
      {recordWith("1 NA") + recordWith("2 NA"), false, "normalizeTargets: no training molecule has a label for b\n"},
      {recordWith("1 4") + recordWith("2 4"), false,
       "normalizeTargets: all 2 training values of b are equal; their range is 0 and the scaled values would not be "
       "numbers\n"},
      {recordWith("1 0") + recordWith("0 0.5"), true,
       "set.dat: molecule 1 (lab): the label of b is 0.5; a classification label is 0, 1 or NA\n"},
  };
  for (const Case& c : cases) {
    Loaded l = load("targets 2 a b\n2\n" + c.records);
    std::vector<Molecule*> all = everyMolecule(*l.data);
    EXPECT_EQ(fatalMessage([&] { l.data->normalizeEachTarget(all.data(), 2, c.classification); }), c.message);
  }
  // Classification labels are learnt as they are, whatever their spread.
  Loaded l = load("targets 2 a b\n2\n" + recordWith("1 0") + recordWith("1 NA"));
  std::vector<Molecule*> all = everyMolecule(*l.data);
  testing::internal::CaptureStdout();
  // Both labels of a are 1, a range of 0 that would be refused if the flag were false.
  l.data->normalizeEachTarget(all.data(), 2, true);
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(all[0]->target, 1.0);
  EXPECT_EQ(all[0]->moreTargets[0], 0.0);
}
