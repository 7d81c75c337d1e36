// The intervals a trained model directory carries: calibrated on exactly its
// validation molecules, and absent when training is asked not to make them.

#include <gtest/gtest.h>

#include <filesystem>

#include "Console.h"
#include "DataSet.h"
#include "IntervalCalibration.h"
#include "NullStream.h"
#include "Model.h"
#include "ValidationSplit.h"
#include "trainedModel.h"

using namespace tarnel;
using namespace trainedModel;

namespace {

using ModelIntervalsTest = TrainedModelTest;

// Repeats the calibration by hand from the validation molecules and expects the stored file to
// hold the same text.
TEST_F(ModelIntervalsTest, CalibratedOnTheValidationMoleculesAndListedWithItsChecksum) {
  const Model predictor(modelDir());
  ASSERT_NE(predictor.intervals(), nullptr);
  EXPECT_TRUE(manifestHasIntervals(predictor.manifest()));
  // The validation molecules as the split chose them, through the model.
  NullStream quiet;
  // Keeps console text from reading the data and predicting out of the test output.
  const ConsoleRedirect redirect(quiet);
  std::ifstream in(std::string(TARNEL_SOURCE_DIR) + "/data/esol.dat");
  DataSet data(in, 1, "esol.dat");
  const std::vector<Molecule*> all = data.pointers();
  // The share and seed must be those the fixture trained with; others would pick different
  // molecules and so a different calibration.
  const TrainValidation split = splitValidation(data.numMolecules, 0.1, 1);
  std::vector<Molecule*> validation;
  for (int i : split.validation) validation.push_back(all[i]);
  std::vector<MoleculePrediction> out(validation.size());
  predictor.predict(validation.data(), static_cast<int>(validation.size()), 2, out.data());
  std::vector<double> measured, predicted, spread;
  // A molecule without a prediction would leave a gap in the calibration data, so the test stops
  // at the first one.
  for (std::size_t i = 0; i < out.size(); ++i) {
    ASSERT_TRUE(out[i].ok()) << out[i].status;
    measured.push_back(validation[i]->rawTarget);
    predicted.push_back(out[i].prediction);
    spread.push_back(out[i].spread);
  }
  EXPECT_EQ(predictor.intervals()->molecules(), static_cast<int>(split.validation.size()));
  // Comparing text, not parsed numbers, also pins how the values are written.
  EXPECT_EQ(readText(modelDir() + "/" + kIntervalsName), intervalsText(calibrateIntervals(measured, predicted, spread)));

  // A changed calibration is a changed model.
  Scratch copy;
  // Works on a copy because the fixture's model directory must stay intact for other tests.
  std::filesystem::copy(modelDir(), copy.path("m"), std::filesystem::copy_options::recursive);
  writeText(copy.path("m/intervals"), "conformal 1\nnormalised 1 0\nconstant 1 0\n");
  EXPECT_NE(fatalMessage([&] { Model changed(copy.path("m")); }).find("intervals has changed"), std::string::npos);
}

// With intervals off, the manifest, the directory and the loaded model must all agree that there
// are none; the model has to load without them.
TEST(ModelIntervals, TrainingWithoutIntervalsWritesTheDirectoryAsBefore) {
  Scratch scratch;
  TrainSettings settings = smallSettings();
  settings.intervals = false;
  const TrainingTable table = readDataSetTable(std::string(TARNEL_SOURCE_DIR) + "/data/esol.dat");
  tarnel::Manifest description;
  description.conversion.inputFormat = "csv";
  // Trains a model of its own, since the fixture's has intervals.
  const tarnel::Manifest m = trainModelDirectory(table, settings, description, scratch.path("m"));
  EXPECT_FALSE(manifestHasIntervals(m));
  EXPECT_FALSE(std::filesystem::exists(scratch.path("m/intervals")));
  EXPECT_EQ(Model(scratch.path("m")).intervals(), nullptr);
}

}  // namespace
