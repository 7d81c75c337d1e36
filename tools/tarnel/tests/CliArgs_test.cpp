/*
 * Checks how CliArgs reads a command line and how it words its refusals. Both tests go through one
 * helper that parses a word list against a small fixed option set, as the predict command would.
 */
#include "CliArgs.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "General.h"
#include "trainedModel.h"

using namespace tarnel;

namespace {

const std::vector<CliOption> kKnown = {
    {"output", 'o', true}, {"smiles-col", 0, true}, {"jobs", 'j', true}, {"verbose", 0, false}};

// Allows two positional arguments, which is why a third is refused below. `words` is gone once
// this returns, so the tests also depend on CliArgs keeping its own copies of the values.
CliArgs parse(std::vector<std::string> words) {
  words.insert(words.begin(), "predict");
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  return CliArgs("predict", static_cast<int>(argv.size()), argv.data(), kKnown, 2);
}

}  // namespace

// Options and positionals are interleaved here, and the positionals must still come out in their
// order.
TEST(CliArgs, ReadsLongShortAndInlineForms) {
  const CliArgs a = parse({"model", "--output=x.csv", "-j", "3", "in.csv", "--verbose", "--smiles-col", "SMILES"});
  EXPECT_EQ(a.positional(), (std::vector<std::string>{"model", "in.csv"}));
  EXPECT_EQ(a.text("output"), "x.csv");
  EXPECT_EQ(a.integer("jobs", 1, 1, 8), 3);
  EXPECT_TRUE(a.has("verbose"));
  EXPECT_EQ(a.text("smiles-col"), "SMILES");
  EXPECT_TRUE(parse({"--help"}).help());
}

TEST(CliArgs, RefusesWithTheNearestKnownOption) {
  const struct {
    std::vector<std::string> words;
    std::string message;
  } cases[] = {
      {{"--out", "x"}, "unknown option --out (did you mean --output?)"},
      {{"--smile-col", "x"}, "unknown option --smile-col (did you mean --smiles-col?)"},
      {{"--colour"}, "unknown option --colour (see tarnel predict --help)"},
      {{"-O", "x"}, "unknown option -O (did you mean --output?)"},
      {{"--output"}, "option --output needs a value"},
      {{"--verbose=yes"}, "option --verbose takes no value"},
      {{"a", "b", "c"}, "unexpected argument c"},
      {{"-j", "many"}, "option --jobs takes a whole number"},
  };
  for (const auto& c : cases) {
    // All rows but the last fail while parsing; "-j many" parses and fails only when integer()
    // reads it. The rfind at position 0 tests that the message starts with the expected text, so
    // more may follow it.
    const std::string message = trainedModel::fatalMessage([&] { parse(c.words).integer("jobs", 1, 1, 8); });
    EXPECT_EQ(message.rfind("tarnel predict: " + c.message, 0), 0u) << message;
  }
}
