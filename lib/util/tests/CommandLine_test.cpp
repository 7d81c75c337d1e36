#include "CommandLine.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace {

using tarnel::CommandLine;
using tarnel::CommandOption;

const std::vector<CommandOption> kKnown = {{"output", 'o', true}, {"jobs", 'j', true}, {"force", 0, false}};

// Carries the handler's two findings out of the parser: the problem as a field, the word as
// what().
struct Refused : std::runtime_error {
  Refused(CommandLine::Problem p, const std::string& w) : std::runtime_error(w), problem(p) {}
  CommandLine::Problem problem;
};

CommandLine read(std::vector<std::string> words, const CommandLine::Style& style) {
  // The command's name fills argv[0]. It goes in before any pointer is taken, since inserting
  // moves the strings that argv points into.
  words.insert(words.begin(), "command");
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  return CommandLine(static_cast<int>(argv.size()), argv.data(), kKnown, style,
                     [](CommandLine::Problem p, const std::string& word, const CommandOption*) { throw Refused(p, word); });
}

const CommandLine::Style kFrontDoor{true, true, true, 2};  // inline values, --help, two positional words
const CommandLine::Style kPlain{};                         // options only

TEST(CommandLine, ReadsOptionsAliasesAndPositionalWords) {
  const CommandLine line = read({"in.csv", "-o", "a", "--jobs=4", "--force", "--output", "b", "--", "-x"}, kFrontDoor);
  EXPECT_EQ("3", read({"-j3"}, kFrontDoor).text("jobs"));  // a value attached to its alias
  EXPECT_EQ("b", line.text("output"));  // the last one given
  EXPECT_EQ("4", line.text("jobs"));
  EXPECT_TRUE(line.has("force"));
  EXPECT_EQ("", line.text("force"));
  EXPECT_FALSE(line.help());
  EXPECT_EQ((std::vector<std::string>{"in.csv", "-x"}), line.positional());
  EXPECT_TRUE(read({"-h"}, kFrontDoor).help());
  EXPECT_EQ("fallback", read({}, kPlain).text("output", "fallback"));
}

TEST(CommandLine, HandsEachProblemToTheCaller) {
  using Problem = CommandLine::Problem;
  struct Case {
    std::vector<std::string> words;
    const CommandLine::Style* style;
    Problem problem;
    const char* word;
  };
  const Case cases[] = {
      {{"--outptu", "x"}, &kFrontDoor, Problem::UnknownOption, "--outptu"},
      {{"--outptu=x"}, &kFrontDoor, Problem::UnknownOption, "--outptu"},
      {{"-O"}, &kFrontDoor, Problem::UnknownOption, "-O"},
      {{"--output"}, &kFrontDoor, Problem::MissingValue, "--output"},
      {{"--force=yes"}, &kFrontDoor, Problem::UnexpectedValue, "--force=yes"},
      {{"a", "b", "c"}, &kFrontDoor, Problem::UnexpectedArgument, "c"},
      // Without positional words or inline values every other word is an unknown option.
      {{"in.csv"}, &kPlain, Problem::UnknownOption, "in.csv"},
      {{"--output=x"}, &kPlain, Problem::UnknownOption, "--output=x"},
      {{"--help"}, &kPlain, Problem::UnknownOption, "--help"},
      {{"-j"}, &kPlain, Problem::MissingValue, "-j"},
      {{"-j3"}, &kPlain, Problem::UnknownOption, "-j3"},
      {{"-x4"}, &kFrontDoor, Problem::UnknownOption, "-x4"},
  };
  for (const Case& c : cases) {
    try {
      read(c.words, *c.style);
      ADD_FAILURE() << "accepted " << c.words[0];
    } catch (const Refused& r) {
      EXPECT_EQ(static_cast<int>(c.problem), static_cast<int>(r.problem)) << c.words[0];
      EXPECT_EQ(c.word, std::string(r.what()));
    }
  }
}

}  // namespace
