// The prediction program's command line and bound file, and the bound file the
// training program writes for it.
#include <gtest/gtest.h>

#include <sstream>

#include "General.h"
#include "mainPredict.h"
#include "testSupport.h"
#include "trainSequence.h"

using testSupport::fatalMessage;

namespace {
const char* const kUsage = "USAGE: ./tarnelPredict -i input -md modelDirectory -f fold -m model -o FILE\n";
}

// Both -i and -md are required, while fold and model fall back to "0". Fold and model stay text,
// so "02" keeps its leading zero. When a flag is repeated, the last value wins.
TEST(PredictCommandLine, FlagsDefaultsAndUsage) {
  struct Case {
    std::vector<std::string> args;
    std::string input, directory, fold, model;  // input "" means refused with the usage
  };
  const Case cases[] = {
      {{"p", "-i", "x.dat", "-md", "test/e"}, "x.dat", "test/e", "0", "0"},
      {{"p", "-md", "d", "-f", "02", "-m", "7", "-i", "in"}, "in", "d", "02", "7"},
      {{"p", "-i", "a", "-i", "b", "-md", "d"}, "b", "d", "0", "0"},
      {{"p", "-i", "x.dat"}, "", "", "", ""},
      {{"p", "-md", "d", "-i"}, "", "", "", ""},
      {{"p", "-i", "x", "-md", "d", "-f"}, "", "", "", ""},
      {{"p", "-i", "x", "-md", "d", "-o", "t.csv"}, "x", "d", "0", "0"},
      {{"p", "-i", "-md", "-md", "d"}, "-md", "d", "0", "0"},  // a value is also a flag
      {{"p", "-i", "x", "-md", "d", "--out", "t.csv"}, "", "", "", ""},
      {{"p", "-i", "x", "-md", "d", "-O", "t.csv"}, "", "", "", ""},
      {{"p", "-i", "x", "-md", "d", "stray"}, "", "", "", ""},
  };
  for (const Case& c : cases) {
    std::vector<char*> argv;
    // parseInput takes writable char pointers and the row is const, so the words are copied first.
    // The pointers refer into args, which therefore must not change or go away before the call
    // returns.
    std::vector<std::string> args = c.args;
    for (std::string& a : args) argv.push_back(a.data());
    std::string input, directory, fold, model;
    // An empty expected input marks a row that must be refused, so such a row checks only the
    // message and its other columns are unused.
    if (c.input.empty()) {
      EXPECT_EQ(fatalMessage([&] { parseInput(static_cast<int>(argv.size()), argv.data(), input, directory, fold, model); }),
                kUsage);
    } else {
      parseInput(static_cast<int>(argv.size()), argv.data(), input, directory, fold, model);
      EXPECT_EQ(input, c.input);
      EXPECT_EQ(directory, c.directory);
      EXPECT_EQ(fold, c.fold);
      EXPECT_EQ(model, c.model);
    }
  }
}

// Exact equality of the doubles is intended: 1.0 / 9.0 is written with sixteen digits, and those
// must read back to the same value, or the two programs would work with different bounds.
TEST(BoundFile, WrittenInShortestRoundTripFormAndReadBackExactly) {
  testSupport::ScratchDir dir;
  const std::string path = (dir.path() / "bound").string();
  const std::vector<double> bounds = {-11.6, 1.0 / 9.0, -0.5, 0.5, 2.0 / 3.0, 1e-7};
  writeBoundFile(path, bounds);
  EXPECT_EQ(testSupport::readText(path), "6\n-11.6\n0.1111111111111111\n-0.5\n0.5\n0.6666666666666666\n1e-07\n");
  std::istringstream in(testSupport::readText(path));
  EXPECT_EQ(initBound(in), bounds);
  EXPECT_EQ(shortestDecimal(7.5), "7.5");

  // The count promises 6 values and three follow, so the first missing one is value 4, counted
  // from 1.
  std::istringstream shortFile("6\n1\n2\n3\n");
  EXPECT_EQ(fatalMessage([&] { initBound(shortFile, "b"); }),
            "BOUND FILE b ENDS BEFORE ITS COUNT: value 4 of 6 is missing\n");
  std::istringstream empty("0\n");
  EXPECT_TRUE(initBound(empty).empty());
  // The directory "none" was not created, so the file cannot be opened and the writer must report
  // that instead of returning normally.
  EXPECT_EQ(fatalMessage([&] { writeBoundFile((dir.path() / "none" / "bound").string(), bounds); }),
            "CANNOT WRITE BOUND FILE " + (dir.path() / "none" / "bound").string() + "\n");
}
