/*
 * Collects the finished runs of an experiment into tables per fold and reads the per-epoch logs.
 * readResults first looks for the flag file of each requested run and stops if one is missing,
 * before it opens any data. Then, fold by fold, it reads the test list, looks up the measured
 * values in the data set and checks each logTP line against them. Entry i of testIndices, measured
 * and each predicted vector therefore belongs to the same molecule. The curve readers work apart
 * from this and do not ask whether a run has finished.
 */
#include "Results.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include <cmath>

#include "Error.h"
#include "DataSetTargets.h"
#include "ListFile.h"
#include "General.h"
#include "NumberText.h"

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

}  // namespace

std::vector<FoldResults> readResults(const Experiment& e) { return readResults(e, 0, e.models); }

std::vector<FoldResults> readResults(const Experiment& e, int firstModel, int modelCount) {
  const int endModel = firstModel + modelCount;
  std::string unfinished;
  // Missing runs are all counted but only the first eight are named: ten missing runs give eight
  // names and ", ...".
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
  const std::vector<double> targets = readDataSetTargets(dataPath);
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
        // Six significant digits are off by at most 5e-6 of the value: 1.2345678 logged as 1.23457
        // differs by 2.2e-6, and 1.2e-5 is allowed. The 1e-12 leaves some room when the target is
        // 0. Written as a negated <=, the test also refuses NaN.
        if (!(std::fabs(logged[i] - want) <= 1e-5 * std::fabs(want) + 1e-12))
          throw tarnel::Error(path + " line " + std::to_string(i + 1) + ": target " + shortestDecimal(logged[i]) +
                        " is not molecule " + std::to_string(fold.testIndices[i]) + "'s " + shortestDecimal(want) +
                        " in " + dataPath + " (were the lists or the data set changed after the run?)");
      }
      // Models are stored from position 0 whatever firstModel is: asked for models 6 to 8, model 6
      // is predicted[0].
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
