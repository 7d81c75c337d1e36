// An earlier output as input: its prediction, spread and status columns would
// be written twice, so the input is refused before anything is written.
#include "PredictFile.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "modelFixture.h"

using namespace tarnel;

using namespace modelFixture;

TEST(PredictFile, InputHoldingOutputColumnsIsRefused) {
  Scratch scratch;
  writeText(scratch.path("in.csv"), "smiles\nCCO\nc1ccccc1O\n");
  PredictFileRequest request;
  request.modelDir = fixtureDir();
  request.input = scratch.path("in.csv");
  request.output = scratch.path("out.csv");
  EXPECT_EQ(predictFile(request).predicted, 2);
  // A second round on the first one's output, with every column named as ours.
  for (const char* column : {"prediction", "spread", "status"}) {
    SCOPED_TRACE(column);
    writeText(scratch.path("again.csv"), std::string("smiles,") + column + "\nCCO,1\n");
    request.input = scratch.path("again.csv");
    request.output = scratch.path("again_out.csv");
    EXPECT_NE(fatalMessage([&] { predictFile(request); }).find(std::string("already has a column named ") + column),
              std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(request.output));
  }
}
