#include "mainPredict.h"

#include <fstream>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include <cmath>

#include "Console.h"
#include "DataSet.h"
#include "General.h"
#include "OutputCheck.h"
#include "SameFile.h"
#include "Tarnel.h"
#include "myOptions.h"
#include "predictionTable.h"

const char* const predictUsage = "USAGE: ./tarnelPredict -i input -md modelDirectory -f fold -m model -o FILE\n";

namespace {

bool isValueFlag(const std::string& arg) {
  return arg == "-i" || arg == "-md" || arg == "-f" || arg == "-m" || arg == "-o";
}

// Every argument after the program name is a flag or the value of the flag
// before it: a misspelt flag (--out, -O) would otherwise end the run without
// the file it was meant to ask for.
void refuseUnknownArguments(int argc, char** argv) {
  for (int i = 1; i < argc; ++i)
    if (!isValueFlag(argv[i]) && !isValueFlag(argv[i - 1])) fatal(predictUsage);
}

// A prediction that is not a number would be printed as one: it is the error of
// that molecule, and nothing is printed.
void refuseNonFinite(const std::vector<double>& predictions, const std::vector<Molecule*>& molecules,
                     const std::string& input, std::size_t targets) {
  for (std::size_t i = 0; i < predictions.size(); ++i)
    if (!std::isfinite(predictions[i]))
      fatal(input + ": molecule " + std::to_string(i / targets) + " (" + molecules[i / targets]->token.substr(0, 40) +
            "): the prediction is not a finite number\n");
}

// The model's files are inputs too: a table written over one would destroy the model.
void refuseModelFileAsOutput(const std::string& tablePath, const Tarnel& tarnel, const std::string& optionsPath,
                             const std::vector<std::string>& names) {
  std::vector<std::string> read = {optionsPath};
  for (const char* name : {"totalAtoms", "MAX_CHILDREN", "extensions", "bound", "models", "targets"})
    read.push_back(tarnel.filePath(name));
  for (const std::string& name : names) {
    read.push_back(tarnel.filePath("ONN" + name));
    read.push_back(tarnel.filePath("MNN" + name));
  }
  for (const std::string& path : read)
    if (sameFile(tablePath, path))
      fatal("THE OUTPUT FILE " + tablePath + " IS THE MODEL FILE " + path + ": it would be overwritten\n");
}

}  // namespace

void parseInput(int argc, char** argv, std::string& input, std::string& modelDirectory,
                std::string& fold, std::string& model) {
  input.clear();
  modelDirectory.clear();
  fold = "0";
  model = "0";
  for (int i = 0; i < argc; ++i) {
    const std::string arg = argv[i];
    std::string* target = nullptr;
    if (arg == "-i") target = &input;
    if (arg == "-md") target = &modelDirectory;
    if (arg == "-f") target = &fold;
    if (arg == "-m") target = &model;
    if (target == nullptr) continue;
    if (i + 1 >= argc) fatal(predictUsage);
    *target = argv[i + 1];
  }
  if (input.empty() || modelDirectory.empty()) fatal(predictUsage);
  refuseUnknownArguments(argc, argv);
}

std::vector<double> initBound(std::istream& in, const std::string& source) {
  int count = 0;
  if (!(in >> count)) fatal("BOUND FILE " + source + ": expected the count of values\n");
  std::vector<double> bounds;
  for (int i = 0; i < count; ++i) {
    double value = 0.0;
    if (!(in >> value)) {
      fatal("BOUND FILE " + source + " ENDS BEFORE ITS COUNT: value " + std::to_string(i + 1) +
            " of " + std::to_string(count) + " is missing\n");
    }
    bounds.push_back(value);
  }
  return bounds;
}

void checkBounds(const std::vector<double>& bounds, const std::string& source) {
  // Predictions are scaled back with these ranges: an empty or reversed one
  // would turn every prediction into something that is not a number.
  if (!(bounds[1] > bounds[0]) || !(bounds[3] > bounds[2]) || !(bounds[5] >= bounds[4]))
    fatal("BOUND FILE " + source + ": the target range " + std::to_string(bounds[0]) + " to " +
          std::to_string(bounds[1]) + ", the scaled range " + std::to_string(bounds[2]) + " to " +
          std::to_string(bounds[3]) + " and the logP range " + std::to_string(bounds[4]) + " to " +
          std::to_string(bounds[5]) + " must each run upwards\n");
}

int runPredict(int argc, char** argv) {
  std::string input, modelDirectory, fold, model;
  parseInput(argc, argv, input, modelDirectory, fold, model);
  const std::string tablePath = parseOutputTable(argc, argv);
  if (!tablePath.empty() && sameFile(tablePath, input))
    fatal("THE OUTPUT FILE " + tablePath + " IS THE INPUT DATA SET " + input + ": it would be overwritten\n");

  const std::string fold0 = modelDirectory + "/fold0/model" + model;
  const std::string predictedWith = modelDirectory + "/fold" + fold + "/model" + model;
  std::ifstream optionsFile(fold0 + "/myOptions");
  if (!optionsFile.is_open()) fatal("CANNOT OPEN myOptions FILE\n" + fold0 + "/myOptions\n");
  myOptions options;
  {
    const myOptions read(optionsFile);
    options = read;
  }
  options.write();
  optionsFile.close();
  options.validate();

  std::ifstream dataFile(input);
  if (!dataFile.is_open()) fatal("CANNOT OPEN DATASET " + input + "\n");
  DataSet data(dataFile, options.classes, input);
  dataFile.close();

  const std::vector<Molecule*> molecules = data.pointers();
  auto tarnel = std::make_unique<Tarnel>(molecules.data(), options, data.numMolecules, predictedWith, 1);
  tarnel->predictionIndices.resize(molecules.size());
  for (size_t i = 0; i < molecules.size(); ++i) tarnel->predictionIndices[i] = static_cast<int>(i);

  // The targets are scaled back with the range of the model that predicts them.
  const std::string boundPath = predictedWith + "/bound";
  std::ifstream boundFile(boundPath);
  if (!boundFile.is_open()) fatal("CANNOT OPEN BOUND FILE\n");
  const std::vector<double> bounds = initBound(boundFile, boundPath);
  // Six for the first target, two more for each further one.
  const std::size_t needed = 6 + 2 * static_cast<std::size_t>(tarnel->targetCount() - 1);
  if (bounds.size() < needed) {
    fatal("BOUND FILE " + boundPath + " HOLDS " + std::to_string(bounds.size()) + " VALUES: " +
          std::to_string(needed) + " ARE NEEDED\n");
  }
  for (int k = 0; k < tarnel->targetCount(); ++k) checkBounds(Tarnel::targetBounds(k, bounds), boundPath);
  tarnel->readTargetNames();
  // The whole model is checked before the first prediction.
  const std::vector<std::string> names = tarnel->readModelNames(kKeptEpochs);
  tarnel->checkWeightPairs(names);
  if (!tablePath.empty()) refuseModelFileAsOutput(tablePath, *tarnel, fold0 + "/myOptions", names);

  std::vector<double> spread;
  const std::vector<double> predictions =
      tarnel->predictTarget(molecules.data(), bounds, 10, tablePath.empty() ? nullptr : &spread);
  // One line per target, each with one value per molecule.
  const std::size_t K = static_cast<std::size_t>(tarnel->targetCount());
  refuseNonFinite(predictions, molecules, input, K);
  for (std::size_t k = 0; k < K; ++k) {
    for (std::size_t j = k; j < predictions.size(); j += K) console() << predictions[j] << ' ';
    console() << '\n';
  }
  // The predictions are the result: one that did not reach its file ends the run.
  checkWritten(console(), "standard output");
  if (!tablePath.empty()) {
    std::vector<std::string> columns;
    if (K > 1)
      for (int k = 0; k < tarnel->targetCount(); ++k) columns.push_back(tarnel->targetName(k));
    writePredictionTable(tablePath, molecules, predictions, spread, columns);
  }
  tarnel.reset();
  return 0;
}
