#include "trainSequence.h"

#include <charconv>
#include <fstream>
#include <iostream>
#include <memory>

#include "DataSet.h"
#include "General.h"
#include "Tarnel.h"
#include "floatToString.h"

namespace {

std::vector<Molecule*> moleculeSet(const DataSet& data, const std::vector<int>& indices) {
  std::vector<Molecule*> set;
  set.reserve(indices.size());
  for (int index : indices) set.push_back(data.molecules[index].get());
  return set;
}

// The molecules of `set` not scaled yet, each once, marking them scaled:
// lists share molecules, and a second scaling would corrupt a target.
std::vector<Molecule*> notYetScaled(const std::vector<Molecule*>& set,
                                    std::vector<Molecule*>& scaled) {
  std::vector<Molecule*> fresh;
  for (Molecule* m : set) {
    bool seen = false;
    for (const Molecule* s : scaled) seen = seen || s == m;
    if (!seen) {
      scaled.push_back(m);
      fresh.push_back(m);
    }
  }
  return fresh;
}

}  // namespace

std::string shortestDecimal(double value) {
  char buffer[64];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

void writeBoundFile(const std::string& path, const std::vector<double>& bounds) {
  std::ofstream out(path, std::ios::trunc);
  if (!out.is_open()) fatal("CANNOT WRITE BOUND FILE " + path + "\n");
  out << floatToString(static_cast<double>(bounds.size())) << '\n';
  for (double value : bounds) out << shortestDecimal(value) << '\n';
  out.close();
  if (!out) fatal("CANNOT WRITE BOUND FILE " + path + "\n");
}

int runTrainingSequence(const TrainArgs& request, const myOptions& options, DataSet& data,
                        const std::vector<int>& train, const std::vector<int>& validation,
                        const std::vector<int>& test) {
  // Refused before the model writes anything into its directory.
  if (request.validationMode || request.testMode) {
    Tarnel::checkTrainingSetup(options, static_cast<int>(validation.size()));
  }
  const std::string modelDir = request.modelDirectory();
  const std::vector<Molecule*> all = data.pointers();
  auto model = std::make_unique<Tarnel>(all.data(), options, data.numMolecules, modelDir, 0);
  model->restartEpoch = 0;
  model->trainIndices = train;
  model->testIndices = test;
  model->validationIndices = validation;

  const std::vector<Molecule*> trainSet = moleculeSet(data, model->trainIndices);
  const std::vector<Molecule*> testSet = moleculeSet(data, model->testIndices);
  const std::vector<Molecule*> validationSet = moleculeSet(data, model->validationIndices);

  std::vector<Molecule*> scaled;
  const std::vector<Molecule*> trainScaled = notYetScaled(trainSet, scaled);
  if (trainScaled.empty()) fatal("THE TRAINING LIST " + request.foldDirectory() + "/train HOLDS NO MOLECULES\n");
  data.normalizeTargets(trainScaled.data(), static_cast<int>(trainScaled.size()));
  const std::vector<double> bounds = {data.minTarget, data.maxTarget, data.lowerBound,
                                      data.upperBound, data.minLogP,  data.maxLogP};
  writeBoundFile(modelDir + "/bound", bounds);

  if (request.restart) {
    const std::string fold0 = "test/" + request.testId + "/fold0/model" + std::to_string(request.model);
    const std::string epoch = std::to_string(request.restartEpoch);
    model->read(fold0 + "/ONN" + epoch, fold0 + "/MNN" + epoch);
    model->restartEpoch = request.restartEpoch;
  }

  if (request.validationMode) {
    const std::vector<Molecule*> v = notYetScaled(validationSet, scaled);
    data.normalizeTargets(v.data(), static_cast<int>(v.size()), data.maxTarget, data.minTarget);
    model->trainAndValidate(trainSet.data(), validationSet.data(), bounds, 10);
  } else if (request.testMode) {
    const std::vector<Molecule*> t = notYetScaled(testSet, scaled);
    data.normalizeTargets(t.data(), static_cast<int>(t.size()), data.maxTarget, data.minTarget);
    const std::vector<Molecule*> v = notYetScaled(validationSet, scaled);
    data.normalizeTargets(v.data(), static_cast<int>(v.size()), data.maxTarget, data.minTarget);
    model->trainAndValidate(trainSet.data(), validationSet.data(), bounds, 10);
    model->predict(testSet.data(), bounds, 10);
  } else {
    fatal(std::string(trainUsage) + "\n");
  }
  model.reset();
  return 0;
}
