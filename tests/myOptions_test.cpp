/*
 * Pins down how options text becomes a myOptions object and which objects are accepted. Reading
 * and checking are separate steps: the constructor parses words and refuses a zero classes or a
 * half-read number, while validate() checks the ranges of the other values afterwards. A value can
 * therefore be read without complaint and still be refused later. The write() tests fix the echoed
 * text, which uses the same key and value form as the input.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "myOptions.h"
#include "testSupport.h"

using testSupport::fatalMessage;

namespace {

// Several tests edit this text by searching for pieces such as "epsilon 0.05", and the echo test
// reuses everything before the first "epsilon", so the order and spelling of the keys matter. The
// final newline lets further keys be appended directly.
const std::string kValid =
    "classes 1\nONN_OUTPUTS_NUMBER 1\nONN_HIDDEN_UNITS 3\nMNN_OUTPUTS_NUMBER 3\nMNN_HIDDEN_UNITS 4\nseed 5\n"
    "epsilon 0.05\nnEpochs 3\nbatchBlocks 2\nfolds 1\nepsilonMin 0.01\nepsEpoch 2\nproperties 1\n";

// The constructor can throw Fatal, so refusal tests call this inside fatalMessage.
myOptions read(const std::string& text) {
  std::istringstream in(text);
  return myOptions(in);
}

}  // namespace

TEST(myOptions, StartsAtZero) {
  const myOptions o;
  EXPECT_EQ(o.classes + o.seed + o.nEpochs + o.properties + o.epsEpoch, 0);
  EXPECT_EQ(o.epsilon, 0);
}

TEST(myOptions, WordRules) {
  struct Case {
    const char* name;
    std::string text;
    int seed, nEpochs, properties;
    double epsilon;
  };
  // Each row sets classes to 1 because zero would be refused before anything could be compared.
  // Members a row does not set are expected to be 0. In the "bad value" row reading stops at fast,
  // so nEpochs 9 is not reached and nEpochs stays 0.
  const Case cases[] = {
      {"later key wins", "classes 1 seed 12 seed 13", 13, 0, 0, 0},
      {"unknown word and its number skipped", "classes 1 seed 4 bogus 99 nEpochs 7", 4, 7, 0, 0},
      {"bad value ends reading", "classes 1 seed 2 epsilon fast nEpochs 9", 2, 0, 0, 0},
      {"keys are case-sensitive", "classes 1 Seed 5", 0, 0, 0, 0},
      {"exponent", "classes 1 epsilon 5e-2", 0, 0, 0, 0.05},
      {"over-long word is unknown", "classes 1 " + std::string(5000, 'x') + " 8 seed 3", 3, 0, 0, 0},
      {"line ends carry no meaning", "classes\n1\n\tseed\n\n6", 6, 0, 0, 0},
  };
  for (const Case& c : cases) {
    const myOptions o = read(c.text);
    EXPECT_EQ(o.seed, c.seed) << c.name;
    EXPECT_EQ(o.nEpochs, c.nEpochs) << c.name;
    EXPECT_EQ(o.properties, c.properties) << c.name;
    EXPECT_DOUBLE_EQ(o.epsilon, c.epsilon) << c.name;
  }
}

// A number read from the front of its word would train with another value
// than the one written.
TEST(myOptions, ValueThatIsOnlyTheFrontOfItsWordIsRefused) {
  // An integer key stops at the first character that cannot belong to an integer: 1.2e1 gives 1
  // with .2e1 left over, although the whole word would mean 12. The leftover text is what triggers
  // the refusal.
  const struct {
    const char* text;
    const char* message;
  } cases[] = {
      {"classes 1 epsilon 0,02", "INVALID OPTION epsilon: its value is read as 0 but the word goes on with \",02\""},
      {"classes 1 nEpochs 1.2e1", "INVALID OPTION nEpochs: its value is read as 1 but the word goes on with \".2e1\""},
      {"classes 1 nEpochs 10.5 properties 1", "INVALID OPTION nEpochs: its value is read as 10 but"},
      {"classes 1x", "INVALID OPTION classes: its value is read as 1 but"},
  };
  // Searching backwards from position 0 can match only at the very start, so this is a starts-with
  // test and a row may give just the beginning of its message.
  for (const auto& c : cases)
    EXPECT_EQ(fatalMessage([&] { read(c.text); }).rfind(c.message, 0), 0u) << c.text;
}

// The check runs on the final value, so a missing key counts as 0. In the last text the bad seed
// value ends reading before classes 1 is reached.
TEST(myOptions, ClassesZeroIsRefused) {
  for (const char* text : {"classes 0", "", "seed 4", "seed x classes 1"})
    EXPECT_EQ(fatalMessage([&] { read(text); }), "Classes = 0 program will quit\n") << text;
}

// The extension keys are 0 here and must not appear, so the echo ends with properties.
TEST(myOptions, WriteEchoesEveryMember) {
  const myOptions o = read(kValid);
  testing::internal::CaptureStdout();
  o.write();
  const std::string rule = std::string(55, '/') + "\n";
  EXPECT_EQ(testing::internal::GetCapturedStdout(), rule + "OPTIONS\n" + kValid.substr(0, kValid.find("epsilon")) +
                                                        "epsilon 0.05\nnEpochs 3\nbatchBlocks 2\nfolds 1\n"
                                                        "epsilonMin 0.01\nepsEpoch 2\nproperties 1\n" + rule);
  EXPECT_NO_THROW(o.validate());
}

// Each row changes one key of a valid text, so the message can only come from that change. Reading
// must succeed and validate() alone must refuse. The last row breaks a rule between two keys:
// epsilonMin 0.06 is above epsilon 0.05.
TEST(myOptions, ValidateNamesTheKey) {
  struct Case {
    const char* from;
    const char* to;
    const char* message;
  };
  const Case cases[] = {
      {"ONN_OUTPUTS_NUMBER 1", "ONN_OUTPUTS_NUMBER 0", "INVALID OPTION ONN_OUTPUTS_NUMBER = 0 (expected 1 to 1024)\n"},
      {"ONN_HIDDEN_UNITS 3", "ONN_HIDDEN_UNITS 1025", "INVALID OPTION ONN_HIDDEN_UNITS = 1025 (expected 1 to 1024)\n"},
      {"MNN_OUTPUTS_NUMBER 3", "MNN_OUTPUTS_NUMBER -2", "INVALID OPTION MNN_OUTPUTS_NUMBER = -2 (expected 1 to 1024)\n"},
      {"MNN_HIDDEN_UNITS 4", "MNN_HIDDEN_UNITS 0", "INVALID OPTION MNN_HIDDEN_UNITS = 0 (expected 1 to 1024)\n"},
      {"batchBlocks 2", "batchBlocks 0", "INVALID OPTION batchBlocks = 0 (expected 1 or more)\n"},
      {"epsEpoch 2", "epsEpoch 0", "INVALID OPTION epsEpoch = 0 (expected 1 or more)\n"},
      {"nEpochs 3", "nEpochs -1", "INVALID OPTION nEpochs = -1 (expected 1 or more)\n"},
      {"properties 1", "properties 2", "INVALID OPTION properties = 2 (expected 0 or 1)\n"},
      {"epsilon 0.05", "epsilon 0", "INVALID OPTION epsilon = 0 (expected more than 0)\n"},
      {"epsilon 0.05", "epsilon -0.02", "INVALID OPTION epsilon = -0.02 (expected more than 0)\n"},
      {"epsilonMin 0.01", "epsilonMin -0.001", "INVALID OPTION epsilonMin = -0.001 (expected 0 or more)\n"},
      {"epsilonMin 0.01", "epsilonMin 0.06", "INVALID OPTION epsilonMin = 0.06 (expected at most epsilon)\n"},
  };
  for (const Case& c : cases) {
    std::string text = kValid;
    // The searched piece must occur in kValid: a failed search returns npos, and replace would
    // then throw std::out_of_range instead of testing the option.
    text.replace(text.find(c.from), std::string(c.from).size(), c.to);
    const myOptions o = read(text);
    EXPECT_EQ(fatalMessage([&] { o.validate(); }), c.message) << c.to;
  }
  // The edges of the ranges are accepted.
  EXPECT_NO_THROW(read("classes 1 ONN_OUTPUTS_NUMBER 1024 ONN_HIDDEN_UNITS 1 MNN_OUTPUTS_NUMBER 1 MNN_HIDDEN_UNITS 1024 "
                       "nEpochs 1 batchBlocks 1 epsEpoch 1 properties 0 epsilon 0.01 epsilonMin 0.01")
                      .validate());
}

TEST(myOptions, ExtensionKeysAreReadEchoedWhenSetAndLimitedToOffAndOn) {
  const myOptions o = read(kValid + "childSums 1 atomInputs 1 parentBond 0 adam 1 linearOutput 1\n");
  // Four keys are 1 and parentBond is an explicit 0, hence the sum of 4.
  EXPECT_EQ(o.childSums + o.atomInputs + o.adam + o.linearOutput, 4);
  EXPECT_EQ(o.parentBond, 0);
  // childSums and atomInputs are on here; the next line shows that adam and linearOutput alone do
  // not count as changing the node inputs.
  EXPECT_TRUE(o.changesNodeInputs());
  EXPECT_FALSE(read(kValid + "adam 1 linearOutput 1").changesNodeInputs());
  testing::internal::CaptureStdout();
  o.write();
  const std::string echo = testing::internal::GetCapturedStdout();
  // parentBond is 0 and so is missing between atomInputs and adam. The closing slash is the start
  // of the rule line, which proves that nothing follows linearOutput.
  EXPECT_NE(echo.find("properties 1\nchildSums 1\natomInputs 1\nadam 1\nlinearOutput 1\n/"), std::string::npos)
      << echo;
  EXPECT_NO_THROW(o.validate());
  for (const char* key : {"childSums", "atomInputs", "parentBond", "adam", "linearOutput"})
    EXPECT_EQ(fatalMessage([&] { read(kValid + key + " 2").validate(); }),
              std::string("INVALID OPTION ") + key + " = 2 (expected 0 or 1)\n");
}
