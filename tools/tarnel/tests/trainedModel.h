#pragma once
// A small model directory trained once per test program on the bundled ESOL
// records (three seed models of a few epochs), and scratch directories.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "General.h"
#include "TrainModels.h"

namespace trainedModel {

using namespace tarnel;

inline std::string readText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

inline void writeText(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

class Scratch {
 public:
  Scratch() {
    std::string pattern = (std::filesystem::temp_directory_path() / "tarnel-app-XXXXXX").string();
    if (!mkdtemp(pattern.data())) ADD_FAILURE() << "cannot create a scratch directory";
    path_ = pattern;
  }
  ~Scratch() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;
  std::string path(const std::string& name = "") const { return name.empty() ? path_ : path_ + "/" + name; }

 private:
  std::string path_;
};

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

// The message of the Fatal that `body` throws ("" and a failure when none is thrown).
template <typename Body>
std::string fatalMessage(Body body) {
  try {
    body();
  } catch (const Fatal& e) {
    return e.message();
  }
  ADD_FAILURE() << "expected a Fatal error";
  return "";
}

}  // namespace trainedModel
