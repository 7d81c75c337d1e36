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

#include <cmath>
#include <vector>

#include "CsvReader.h"
#include "General.h"
#include "TextHelpers.h"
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

// The description a test's training gives its manifest.
inline tarnel::Manifest testDescription(const std::string& commandLine, const std::string& input,
                                        const std::string& target) {
  tarnel::Manifest d;
  d.programVersion = "test";
  d.commandLine = commandLine;
  d.input = input;
  d.targetSource = target;
  return d;
}

// Trains the directory `dir` from data/esol.dat.
inline tarnel::Manifest train(const std::string& dir) {
  const TrainingTable table = readDataSetTable(std::string(TARNEL_SOURCE_DIR) + "/data/esol.dat");
  tarnel::Manifest description = testDescription("trainedModel", "esol.dat", "logS");
  description.conversion.inputFormat = "csv";  // taken as converted with the default settings
  return trainModelDirectory(table, smallSettings(), description, dir);
}

// The first `rows` rows of the bundled ESOL table (all with rows < 0): SMILES,
// the measured solubility, the ESOL equation's estimate (every third row's left
// out, a missing label) and two classes made of them (soluble: measured above
// -3; estimatedSoluble: the estimate above -2, missing with it).
struct EsolColumns {
  std::vector<std::string> smiles;
  std::vector<double> measured, estimated, soluble, estimatedSoluble;
};

inline EsolColumns esolColumns(int rows = -1) {
  const double missing = std::nan("");
  std::ifstream in(std::string(TARNEL_SOURCE_DIR) + "/data/esol.csv");
  CsvReader csv(in);
  CsvRow r;
  csv.readRow(r);
  EsolColumns c;
  for (int row = 0; (rows < 0 || row < rows) && csv.readRow(r); ++row) {
    c.smiles.push_back(trimmed(r.fields.at(9)));
    c.measured.push_back(std::stod(r.fields.at(8)));
    c.estimated.push_back(row % 3 == 0 ? missing : std::stod(r.fields.at(1)));
    c.soluble.push_back(c.measured.back() > -3 ? 1 : 0);
    c.estimatedSoluble.push_back(row % 3 == 0 ? missing : c.estimated.back() > -2 ? 1 : 0);
  }
  return c;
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
