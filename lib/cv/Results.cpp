#include "Results.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include <cmath>

#include "Error.h"
#include "DataSetTargets.h"
#include "ListFile.h"
#include "General.h"
#include "ModelOptions.h"
#include "NumberText.h"
#include "ProbabilityCalibration.h"

namespace tarnel {

namespace fs = std::filesystem;

namespace {

// Reads one logTP; returns (predictions, targets).
void readLogTP(const std::string& path, std::size_t expected, std::vector<double>& predictions,
               std::vector<double>& targets) {
  std::ifstream in(path);
  if (!in) throw tarnel::Error("cannot open " + path);
  std::string line;
  int lineNumber = 0;
  while (std::getline(in, line)) {
    ++lineNumber;
    std::istringstream words(line);
    std::string prediction, target, extra;
    // Blank lines carry no prediction but still count, so messages give the line as an editor
    // shows it.
    if (!(words >> prediction)) continue;
    const std::string where = path + " line " + std::to_string(lineNumber);
    if (!(words >> target) || (words >> extra)) throw tarnel::Error(where + ": expected 'prediction<TAB>target'");
    predictions.push_back(parseReal(prediction, where + ": prediction"));
    targets.push_back(parseReal(target, where + ": target"));
  }
  // readResults compares line by line with fold.measured, so the counts must agree before it
  // starts indexing.
  if (predictions.size() != expected)
    throw tarnel::Error(path + " has " + std::to_string(predictions.size()) + " predictions for a test list of " +
                  std::to_string(expected) + " molecules");
}

// Reads a logTP or logTPVal of several targets (or of a classification
// target): per line each target's prediction and label, tab-separated, "NA"
// for a missing label. Checks each label against the data set's `labels`
// ([target][molecule]) of the listed molecules; returns [target][line].
std::vector<std::vector<double>> readTargetsLog(const std::string& path, const std::vector<int>& molecules,
                                                const std::vector<std::vector<double>>& labels,
                                                const std::string& dataPath) {
  std::ifstream in(path);
  if (!in) throw tarnel::Error("cannot open " + path);
  const std::size_t K = labels.size();
  std::vector<std::vector<double>> predictions(K);
  std::string line;
  std::size_t row = 0;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::vector<std::string> fields;
    for (std::string w; words >> w;) fields.push_back(w);
    if (fields.empty()) continue;
    const std::string where = path + " line " + std::to_string(row + 1);
    if (fields.size() != 2 * K)
      throw tarnel::Error(where + ": expected a prediction and a label for each of " + std::to_string(K) + " targets");
    if (row >= molecules.size()) break;
    for (std::size_t k = 0; k < K; ++k) {
      predictions[k].push_back(parseReal(fields[2 * k], where + ": prediction"));
      const double want = labels[k][static_cast<std::size_t>(molecules[row])];
      const bool missing = fields[2 * k + 1] == "NA";
      const double logged = missing ? 0 : parseReal(fields[2 * k + 1], where + ": label");
      if (missing != std::isnan(want) || (!missing && !(std::fabs(logged - want) <= 1e-5 * std::fabs(want) + 1e-12)))
        throw tarnel::Error(where + ": label " + fields[2 * k + 1] + " is not molecule " +
                            std::to_string(molecules[row]) + "'s in " + dataPath +
                            " (were the lists or the data set changed after the run?)");
    }
    ++row;
  }
  if (row != molecules.size())
    throw tarnel::Error(path + " has " + std::to_string(row) + " lines for a list of " + std::to_string(molecules.size()) +
                        " molecules");
  return predictions;
}

bool classificationExperiment(const Experiment& e) {
  ModelOptions options;
  const std::string path = e.at(e.modelDir(0, 0) + "/myOptions");
  try {
    readModelOptions(path, options);
  } catch (const OptionError&) {
    return false;  // the trainer refuses it and says why
  }
  return options.classification != 0;
}

// The mean over models of [model][target][molecule], per target.
std::vector<std::vector<double>> modelMean(const std::vector<std::vector<std::vector<double>>>& byModel) {
  std::vector<std::vector<double>> mean = byModel.at(0);
  for (std::size_t m = 1; m < byModel.size(); ++m)
    for (std::size_t k = 0; k < mean.size(); ++k)
      for (std::size_t i = 0; i < mean[k].size(); ++i) mean[k][i] += byModel[m][k][i];
  for (std::vector<double>& target : mean)
    for (double& v : target) v /= static_cast<double>(byModel.size());
  return mean;
}

// Every fold's results per target; a classification target's test
// probabilities also recalibrated on the fold's validation molecules (logTPVal).
std::vector<FoldResults> readTargetResults(const Experiment& e, int firstModel, int modelCount, bool classification,
                                           const DataSetLabels& data, const std::string& dataPath) {
  const int n = static_cast<int>(data.labels[0].size());
  const std::size_t K = data.labels.size();
  std::vector<FoldResults> folds(static_cast<std::size_t>(e.folds));
  for (int f = 0; f < e.folds; ++f) {
    FoldResults& fold = folds[static_cast<std::size_t>(f)];
    fold.testIndices = readListFile(e.at(e.foldDir(f) + "/test"), n);
    const std::vector<int> validation =
        classification ? readListFile(e.at(e.foldDir(f) + "/validation"), n) : std::vector<int>();
    fold.targets.resize(K);
    for (std::size_t k = 0; k < K; ++k)
      for (const int i : fold.testIndices) fold.targets[k].measured.push_back(data.labels[k][static_cast<std::size_t>(i)]);
    std::vector<std::vector<std::vector<double>>> validationByModel;
    for (int m = firstModel; m < firstModel + modelCount; ++m) {
      const std::string dir = e.at(e.modelDir(f, m));
      const auto predicted = readTargetsLog(dir + "/logTP", fold.testIndices, data.labels, dataPath);
      for (std::size_t k = 0; k < K; ++k) fold.targets[k].predicted.push_back(predicted[k]);
      if (classification) validationByModel.push_back(readTargetsLog(dir + "/logTPVal", validation, data.labels, dataPath));
    }
    if (!classification) continue;
    const std::vector<std::vector<double>> validationMean = modelMean(validationByModel);
    for (std::size_t k = 0; k < K; ++k) {
      std::vector<double> validationLabels, testMean(fold.testIndices.size(), 0.0);
      for (const int i : validation) validationLabels.push_back(data.labels[k][static_cast<std::size_t>(i)]);
      for (const std::vector<double>& model : fold.targets[k].predicted)
        for (std::size_t i = 0; i < testMean.size(); ++i) testMean[i] += model[i] / static_cast<double>(modelCount);
      fold.targets[k].calibrated = plattRecalibrated(validationLabels, validationMean[k], testMean);
    }
  }
  return folds;
}

}  // namespace

std::vector<ReportTarget> experimentTargets(const Experiment& e) {
  const DataSetLabels data = readDataSetLabels(e.at("data/" + e.data));
  const bool classification = classificationExperiment(e);
  std::vector<ReportTarget> targets;
  for (std::size_t k = 0; k < data.labels.size(); ++k)
    targets.push_back({k < data.names.size() ? data.names[k] : "value", classification});
  return targets;
}

std::vector<FoldResults> readResults(const Experiment& e) { return readResults(e, 0, e.models); }

std::vector<FoldResults> readResults(const Experiment& e, int firstModel, int modelCount) {
  const int endModel = firstModel + modelCount;
  std::string unfinished;
  int missing = 0;
  for (int f = 0; f < e.folds; ++f)
    for (int m = firstModel; m < endModel; ++m)
      if (!fs::exists(e.at(e.modelDir(f, m) + "/flag")) && ++missing <= 8)
        unfinished += (unfinished.empty() ? "" : ", ") + ("fold " + std::to_string(f) + " model " + std::to_string(m));
  if (missing > 0)
    throw tarnel::Error(std::to_string(missing) + " of " + std::to_string(e.folds * modelCount) +
                  " runs have not finished (no flag file): " + unfinished + (missing > 8 ? ", ..." : "") +
                  "; finish them with 'tarnelCV run'");

  // Measured values come from the data set at its full precision; logTP's
  // (six significant digits) only confirm that each line is the molecule the
  // test list says it is.
  const std::string dataPath = e.at("data/" + e.data);
  const DataSetLabels data = readDataSetLabels(dataPath);
  const bool classification = classificationExperiment(e);
  if (data.labels.size() > 1 || classification)
    return readTargetResults(e, firstModel, modelCount, classification, data, dataPath);
  const std::vector<double>& targets = data.labels[0];
  std::vector<FoldResults> folds(static_cast<std::size_t>(e.folds));
  for (int f = 0; f < e.folds; ++f) {
    FoldResults& fold = folds[static_cast<std::size_t>(f)];
    const std::string listPath = e.at(e.foldDir(f) + "/test");
    fold.testIndices = readListFile(listPath, static_cast<int>(targets.size()));
    for (const int index : fold.testIndices) fold.measured.push_back(targets[static_cast<std::size_t>(index)]);
    for (int m = firstModel; m < endModel; ++m) {
      const std::string path = e.at(e.modelDir(f, m) + "/logTP");
      std::vector<double> predictions, logged;
      readLogTP(path, fold.testIndices.size(), predictions, logged);
      for (std::size_t i = 0; i < logged.size(); ++i) {
        const double want = fold.measured[i];
        if (!(std::fabs(logged[i] - want) <= 1e-5 * std::fabs(want) + 1e-12))
          throw tarnel::Error(path + " line " + std::to_string(i + 1) + ": target " + shortestDecimal(logged[i]) +
                        " is not molecule " + std::to_string(fold.testIndices[i]) + "'s " + shortestDecimal(want) +
                        " in " + dataPath + " (were the lists or the data set changed after the run?)");
      }
      fold.predicted.push_back(std::move(predictions));
    }
  }
  return folds;
}

// Words after the first are ignored and blank lines add no epoch; an empty file gives an empty
// curve.
std::vector<double> readEpochCurve(const std::string& path) {
  std::ifstream in(path);
  if (!in) throw tarnel::Error("cannot open " + path);
  std::vector<double> curve;
  std::string line;
  int lineNumber = 0;
  while (std::getline(in, line)) {
    ++lineNumber;
    std::istringstream words(line);
    std::string first;
    if (words >> first) curve.push_back(parseReal(first, path + " line " + std::to_string(lineNumber)));
  }
  return curve;
}

std::vector<std::vector<double>> readEpochCurves(const Experiment& e, const std::string& name) {
  std::vector<std::vector<double>> curves;
  for (int f = 0; f < e.folds; ++f)
    for (int m = 0; m < e.models; ++m) {
      const std::string path = e.at(e.modelDir(f, m) + "/" + name);
      // A run without the log adds no row, so a curve's position does not tell its fold and model.
      if (fs::exists(path)) curves.push_back(readEpochCurve(path));
    }
  return curves;
}

}  // namespace tarnel
