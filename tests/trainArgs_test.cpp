/*
 * Checks how the training program's command line becomes a TrainArgs and which paths are built
 * from it. Accepted lines are compared member by member. Refused lines must give the usage text,
 * whose final newline depends on the kind of mistake. Numbers are read leniently from the front of
 * a word, so a word without digits counts as 0.
 */
#include <gtest/gtest.h>

#include <climits>
#include <sstream>
#include <string>
#include <vector>

#include "testSupport.h"
#include "trainArgs.h"

using testSupport::fatalMessage;

namespace {

// Words are split at white space, so an argument cannot contain a space. The pointers are
// collected only after args is complete, because growing the vector could move the strings and
// leave them dangling.
TrainArgs parse(const std::string& line) {
  std::istringstream words(line);
  std::vector<std::string> args = {"./tarnelTrain"};
  for (std::string w; words >> w;) args.push_back(w);
  std::vector<const char*> argv;
  for (const std::string& a : args) argv.push_back(a.c_str());
  return parseTrainArgs(static_cast<int>(argv.size()), argv.data());
}

// It has no final newline because only some refusals print one; the newline column of the refusal
// table adds it.
const std::string kUsage = "USAGE: ./tarnelTrain -d dataset -t testID -f fold -m model -vl -tsval -restart epoch";

}  // namespace

TEST(trainArgs, AcceptedLines) {
  struct Case {
    const char* line;
    const char* dataset;
    int fold, model;
    bool validation, test, restart;
    int epoch;
  };
  // The order of the mode flags matters: -tsval clears an earlier -vl, whereas -vl after -tsval
  // leaves both set.
  const Case cases[] = {
      {"-d esol.dat -t demo -f 0 -m 0", "esol.dat", 0, 0, false, false, false, 0},
      {"-m 12 -f 3 -t demo -d x -vl", "x", 3, 12, true, false, false, 0},
      {"-d x -t demo -f abc -m 0", "x", 0, 0, false, false, false, 0},  // no digits: 0
      {"-d x -t demo -f 2nd -m +4", "x", 2, 4, false, false, false, 0},
      {"-d x -t demo -f 0 -m 0 -tsval -vl", "x", 0, 0, true, true, false, 0},
      {"-d x -t demo -f 0 -m 0 -vl -tsval", "x", 0, 0, false, true, false, 0},
      {"-d -vl -t demo -f 0 -m 0", "-vl", 0, 0, true, false, false, 0},  // a value is also a flag
      {"-d x -t demo -f 0 -m 0 -restart 7 -vl", "x", 0, 0, true, false, true, 7},
      {"-d x -d y -t demo -f 1 -f 2 -m 0", "y", 2, 0, false, false, false, 0},
  };
  for (const Case& c : cases) {
    const TrainArgs a = parse(c.line);
    EXPECT_EQ(a.dataset, c.dataset) << c.line;
    EXPECT_EQ(a.testId, "demo") << c.line;
    EXPECT_EQ(a.fold, c.fold) << c.line;
    EXPECT_EQ(a.model, c.model) << c.line;
    EXPECT_EQ(a.validationMode, c.validation) << c.line;
    EXPECT_EQ(a.testMode, c.test) << c.line;
    EXPECT_EQ(a.restart, c.restart) << c.line;
    EXPECT_EQ(a.restartEpoch, c.epoch) << c.line;
  }
}

TEST(trainArgs, UsageErrors) {
  struct Case {
    const char* line;
    bool newline;
  };
  // Too few words, an unknown word or a flag without its value give the newline; a required value
  // that is absent or a negative number does not. The repeated -vl flags keep a line at eight or
  // more arguments, so that the absent flag is what gets refused and not the length.
  const Case cases[] = {
      {"-d x -t demo -f 0 -m", true},                 // seven arguments
      {"", true},
      {"-d x -t demo -f 0 -m 0 -restart", true},      // value flag without its value
      {"-d x -t demo -f -1 -m 0", false},
      {"-d x -t demo -m 0 -vl -vl -vl", false},        // no fold
      {"-d x -t demo -f 0 -m 0 -restart -2", false},
      {"-t demo -f 0 -m 0 -vl -vl", false},            // no data set
      {"-d x -f 0 -m 0 -vl -vl", false},               // no test identifier
      {"-d x -t demo -f 0 -m -5", false},
      {"-d x -t demo -f 0 -m 0 -vlx -tsvalue", true},  // prefixes match nothing
      {"-d x -t demo -f 0 -m 0 --tsval", true},
      {"-d x -t demo -f 0 -m 0 -vl extra", true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(fatalMessage([&] { parse(c.line); }), kUsage + (c.newline ? "\n" : "")) << c.line;
}

TEST(trainArgs, LeadingIntegerAndPaths) {
  EXPECT_EQ(leadingInteger("  12abc"), 12);
  EXPECT_EQ(leadingInteger("-3"), -3);
  EXPECT_EQ(leadingInteger("abc"), 0);
  // Values beyond the range of int are clamped to its nearest end instead of wrapping around.
  EXPECT_EQ(leadingInteger("99999999999"), INT_MAX);
  EXPECT_EQ(leadingInteger("-99999999999"), INT_MIN);
  const TrainArgs a = parse("-d x -t exp -f 3 -m 12");
  EXPECT_EQ(a.foldDirectory(), "test/exp/fold3");
  EXPECT_EQ(a.modelDirectory(), "test/exp/fold3/model12");
  // The options come from fold0 although the fold is 3, so one myOptions file per model serves all
  // folds.
  EXPECT_EQ(a.optionsPath(), "test/exp/fold0/model12/myOptions");
}
