#pragma once
// A small model directory trained once per test program on the bundled ESOL
// records (three seed models of a few epochs); scratch directories and file
// helpers are the model library tests' (modelFixture.h).

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "General.h"
#include "TrainModels.h"
#include "modelFixture.h"

namespace trainedModel {

using namespace tarnel;

using modelFixture::fatalMessage;
using modelFixture::readText;
using modelFixture::replacedLine;
using modelFixture::Scratch;
using modelFixture::writeText;

inline TrainSettings smallSettings() {
  TrainSettings s;
  s.options = defaultTrainOptions();
  s.options.ONN_HIDDEN_UNITS = 4;
  s.options.MNN_HIDDEN_UNITS = 5;
  s.options.MNN_OUTPUTS_NUMBER = 3;
  s.options.nEpochs = 3;
  s.options.epsEpoch = 3;
  s.models = 3;
  s.threads = 3;
  return s;
}

// Trains the directory `dir` from data/esol.dat.
inline tarnel::Manifest train(const std::string& dir) {
  const TrainingTable table = readDataSetTable(std::string(TARNEL_SOURCE_DIR) + "/data/esol.dat");
  tarnel::Manifest description;
  description.programVersion = "test";
  description.commandLine = "trainedModel";
  description.input = "esol.dat";
  description.conversion.inputFormat = "csv";  // taken as converted with the default settings
  description.targetSource = "logS";
  return trainModelDirectory(table, smallSettings(), description, dir);
}

// Tests that share one trained model directory (made once per test program).
class TrainedModelTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    scratch_ = std::make_unique<Scratch>();
    train(scratch_->path("model"));
  }
  static void TearDownTestSuite() {
    scratch_.reset();
  }
  static std::string modelDir() { return scratch_->path("model"); }
  static inline std::unique_ptr<Scratch> scratch_;
};

}  // namespace trainedModel
