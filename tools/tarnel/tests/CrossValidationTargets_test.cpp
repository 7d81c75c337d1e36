// tarnel cv of several targets and of classes, in process: each target scored
// on its own labels, intervals per regression target, classes scored before
// and after the fold model's calibration of its probabilities, the report's
// files per target.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>

#include "CrossValidation.h"
#include "trainedModel.h"

using namespace tarnel;
using namespace trainedModel;

namespace {

Manifest description() { return testDescription("CrossValidationTargets", "esol.csv", "measured"); }

CrossValidationSettings cvSettings(const std::string& dir) {
  CrossValidationSettings cv;
  cv.dir = dir;
  cv.folds = 3;
  cv.report.plots = false;
  cv.report.html = false;
  return cv;
}

// How many of the molecules the report tested have a label of this target.
int labelled(const std::string& predictions, int column) {
  std::istringstream in(predictions);
  CsvReader csv(in);
  CsvRow r;
  csv.readRow(r);
  int n = 0;
  while (csv.readRow(r)) n += r.fields.at(static_cast<std::size_t>(column)).empty() ? 0 : 1;
  return n;
}

}  // namespace

TEST(CrossValidationTargets, EachTargetIsScoredOnItsOwnLabelsWithItsOwnIntervals) {
  const EsolColumns c = esolColumns(120);
  const TrainingTable table =
      tableFromSmiles(c.smiles, {c.measured, c.estimated}, {"measured", "estimated"}, {}, RecordSettings(), nullptr);
  Scratch scratch;
  const CrossValidationSettings cv = cvSettings(scratch.path("cv"));
  TrainSettings settings = smallSettings();
  settings.models = 2;
  settings.validationShare = 0.3;  // enough validation molecules for finite 90 % intervals
  std::ostringstream text;
  const CrossValidationOutcome outcome = crossValidate(table, settings, cv, description(), text);

  const std::string predictions = readText(cv.dir + "/report/predictions.csv");
  EXPECT_EQ(predictions.substr(0, predictions.find('\n')),
            "index,fold,label,smiles,measured_measured,predicted_measured,spread_measured,lower_measured,"
            "upper_measured,measured_estimated,predicted_estimated,spread_estimated,lower_estimated,upper_estimated,"
            "similarity,domain");
  const int measured = labelled(predictions, 4), estimated = labelled(predictions, 9);
  EXPECT_EQ(measured, outcome.tested);
  EXPECT_LT(estimated, measured);  // every third row has no estimate
  const std::string json = readText(cv.dir + "/report/summary.json");
  for (const std::string& part : {"\"name\": \"measured\",\n      \"task\": \"regression\",\n      \"n\": " + std::to_string(measured),
                                 "\"name\": \"estimated\",\n      \"task\": \"regression\",\n      \"n\": " + std::to_string(estimated),
                                 std::string("\"coverage\": "), std::string("\"split\": \"random\"")})
    EXPECT_NE(json.find(part), std::string::npos) << part << "\nin\n" << json;
  EXPECT_NE(text.str().find("mean of 2 targets"), std::string::npos) << text.str();
}

TEST(CrossValidationTargets, ClassesAreScoredBeforeAndAfterTheModelsCalibration) {
  const EsolColumns c = esolColumns(120);
  const TrainingTable table = tableFromSmiles(c.smiles, {c.soluble, c.estimatedSoluble}, {"soluble", "estimated"}, {},
                                              RecordSettings(), nullptr, true);
  Scratch scratch;
  CrossValidationSettings cv = cvSettings(scratch.path("cv"));
  cv.split = FoldSplit::scaffold;
  TrainSettings settings = smallSettings();
  settings.models = 2;
  settings.options.classification = 1;
  settings.options.calibrateProbabilities = 1;
  std::ostringstream text;
  crossValidate(table, settings, cv, description(), text);

  const std::string predictions = readText(cv.dir + "/report/predictions.csv");
  EXPECT_EQ(predictions.substr(0, predictions.find('\n')),
            "index,fold,label,smiles,measured_soluble,predicted_soluble,spread_soluble,calibrated_soluble,"
            "measured_estimated,predicted_estimated,spread_estimated,calibrated_estimated,similarity,domain");
  // The model's probabilities are its calibrated ones.
  std::istringstream rows(predictions);
  CsvReader csv(rows);
  CsvRow r;
  csv.readRow(r);
  while (csv.readRow(r)) EXPECT_EQ(r.fields.at(5), r.fields.at(7));
  const std::string json = readText(cv.dir + "/report/summary.json");
  for (const char* part : {"\"split\": \"scaffold\"", "\"task\": \"classification\"", "\"brier_calibrated\": ",
                           "\"brier_uncalibrated\": ",
                           "\"auroc\": ", "\"mean\": {\n    \"classification\": {\n      \"targets\": 2,"})
    EXPECT_NE(json.find(part), std::string::npos) << part << "\nin\n" << json;
  // Ten bins per target.
  const std::string reliability = readText(cv.dir + "/report/reliability.csv");
  EXPECT_EQ(std::count(reliability.begin(), reliability.end(), '\n'), 1 + 2 * 10);

  // Without the model's calibration there is only the "before".
  settings.options.calibrateProbabilities = 0;
  cv.dir = scratch.path("plain");
  crossValidate(table, settings, cv, description(), text);
  const std::string header = readText(cv.dir + "/report/predictions.csv");
  EXPECT_EQ(header.substr(0, header.find('\n')).find("calibrated_"), std::string::npos);
  const std::string plain = readText(cv.dir + "/report/summary.json");
  EXPECT_EQ(plain.find("\"brier_calibrated\""), std::string::npos);
  EXPECT_NE(plain.find("\"brier_uncalibrated\""), std::string::npos);
}
