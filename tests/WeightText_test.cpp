#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "NNt.h"
#include "WeightText.h"
#include "testSupport.h"

using testSupport::fatalMessage;

// Found by fuzzing: a layer of 0 units needs no weight values, so a short file
// could declare an input two billion wide and the network asked for 16 GB of
// input buffers before anything else was checked.
TEST(WeightText, RefusesAnInputWidthBeyondTheLimitBeforeAllocating) {
  const struct {
    const char* name;
    std::string text;
  } cases[] = {
      {"one wide group", "0 0 1 0 0 0 0\n0\n0\n0\n\n0\n1\n0\n2000000000\n"},
      {"widths that add up", "0 0 2 0 0 0 0\n0\n0\n0\n\n0\n2\n0\n1000000 1000000\n"},
  };
  for (const auto& c : cases) {
    std::istringstream in(c.text);
    const std::string message = fatalMessage([&] { NNt network(in, "wide"); });
    EXPECT_NE(message.find("weight file wide, hidden layer: input width"), std::string::npos) << c.name << ": "
                                                                                               << message;
  }
}

TEST(WeightText, AcceptsTheWidestAllowedInput) {
  std::istringstream in("0\n0\n1\n1048576\n");
  const LayerBlock block = parseLayerShape(in, "layer");
  EXPECT_EQ(block.inputWidth(), maxInputWidth);
}
