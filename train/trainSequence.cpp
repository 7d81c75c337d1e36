#include "trainSequence.h"

#include <filesystem>
#include <system_error>
#include <fstream>
#include <iostream>
#include <memory>
#include <unordered_set>

#include "AtomicFile.h"
#include "DataSet.h"
#include "DirectoryLock.h"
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
                                    std::unordered_set<const Molecule*>& scaled) {
  std::vector<Molecule*> fresh;
  for (Molecule* m : set)
    if (scaled.insert(m).second) fresh.push_back(m);
  return fresh;
}

// The pair a restart continues from must exist, be complete and fit the model
// this data set gives: the vocabulary (in order) and child-slot count saved
// beside it must be those of the molecules, and its shape that of the options.
void checkRestartPair(const TrainArgs& request, const myOptions& options, const DataSet& data) {
  const std::string dir = request.modelDirectory();
  const std::vector<Molecule*> all = data.pointers();
  Tarnel saved(all.data(), options, data.numMolecules, dir, 1);
  const std::string epoch = std::to_string(request.restartEpoch);
  saved.read(dir + "/ONN" + epoch, dir + "/MNN" + epoch);
  if (saved.totalAtoms != Tarnel::getAllAtoms(all.data(), data.numMolecules) ||
      saved.MAX_CHILDREN != Tarnel::getMaxNumberOfChildren(all.data(), data.numMolecules))
    fatal("CANNOT RESTART FROM " + dir + ": its totalAtoms and MAX_CHILDREN are not those of this data set\n");
}

// A file that is already gone (or whose directory is missing, which the model's
// own opening reports) is fine; any other failure to remove it is not.
void removeIfPresent(const std::string& path) {
  std::error_code error;
  std::filesystem::remove(path, error);
  if (error && error != std::errc::not_a_directory) fatal("CANNOT RUN " + path + "\n");
}

}  // namespace

void refuseFlatLogP(const DataSet& data, const std::vector<int>& train, const myOptions& options) {
  if (options.properties != 1 || train.empty()) return;
  const double first = data.molecules[train[0]]->logP;
  for (int i : train)
    if (data.molecules[i]->logP != first) return;
  if (first != 0)
    fatal("TRAINING SET: every training molecule has logP " + floatToString(first) +
          "; with properties 1 its range is 0 and the scaled values would not be numbers\n");
}

void writeBoundFile(const std::string& path, const std::vector<double>& bounds) {
  AtomicFile out(path);
  if (!out.isOpen()) fatal("CANNOT WRITE BOUND FILE " + path + "\n");
  out.stream() << floatToString(static_cast<double>(bounds.size())) << '\n';
  for (double value : bounds) out.stream() << shortestDecimal(value) << '\n';
  out.commit();
}

int runTrainingSequence(const TrainArgs& request, const myOptions& options, DataSet& data,
                        const std::vector<int>& train, const std::vector<int>& validation,
                        const std::vector<int>& test) {
  // Every refusal comes before the model writes anything into its directory,
  // so a refused run leaves an existing model as it was.
  if (!request.validationMode && !request.testMode) fatal(std::string(trainUsage) + "\n");
  Tarnel::checkTrainingSetup(options, static_cast<int>(validation.size()));
  const std::string modelDir = request.modelDirectory();
  const std::vector<Molecule*> all = data.pointers();

  const std::vector<Molecule*> trainSet = moleculeSet(data, train);
  const std::vector<Molecule*> testSet = moleculeSet(data, test);
  const std::vector<Molecule*> validationSet = moleculeSet(data, validation);

  std::unordered_set<const Molecule*> scaled;
  const std::vector<Molecule*> trainScaled = notYetScaled(trainSet, scaled);
  if (trainScaled.empty()) fatal("THE TRAINING LIST " + request.foldDirectory() + "/train HOLDS NO MOLECULES\n");
  data.normalizeTargets(trainScaled.data(), static_cast<int>(trainScaled.size()));
  const std::vector<double> bounds = {data.minTarget, data.maxTarget, data.lowerBound,
                                      data.upperBound, data.minLogP,  data.maxLogP};
  if (request.restart) checkRestartPair(request, options, data);

  // One writer per model directory: a second run would interleave the logs and
  // replace the weights under the first. A missing directory is reported by the
  // model's own opening below.
  const DirectoryLock lock(modelDir);
  AtomicFile::removeStaleTemporaries(modelDir);

  // From here the directory is being retrained: without `models` it is not a
  // model any program uses, until this run's selection is complete.
  for (const char* marker : {"models", "flag", "flagVal"}) removeIfPresent(modelDir + "/" + marker);

  auto model = std::make_unique<Tarnel>(all.data(), options, data.numMolecules, modelDir, 0);
  model->restartEpoch = 0;
  model->trainIndices = train;
  model->testIndices = test;
  model->validationIndices = validation;
  writeBoundFile(modelDir + "/bound", bounds);

  if (request.restart) {
    // The fold's own pair: another fold's weights were trained on this fold's test molecules.
    const std::string epoch = std::to_string(request.restartEpoch);
    model->read(modelDir + "/ONN" + epoch, modelDir + "/MNN" + epoch);
    model->restartEpoch = request.restartEpoch;
  }

  if (request.validationMode) {
    const std::vector<Molecule*> v = notYetScaled(validationSet, scaled);
    data.normalizeTargets(v.data(), static_cast<int>(v.size()), data.maxTarget, data.minTarget);
    model->trainAndValidate(trainSet.data(), validationSet.data(), bounds, kKeptEpochs);
  } else if (request.testMode) {
    const std::vector<Molecule*> t = notYetScaled(testSet, scaled);
    data.normalizeTargets(t.data(), static_cast<int>(t.size()), data.maxTarget, data.minTarget);
    const std::vector<Molecule*> v = notYetScaled(validationSet, scaled);
    data.normalizeTargets(v.data(), static_cast<int>(v.size()), data.maxTarget, data.minTarget);
    model->trainAndValidate(trainSet.data(), validationSet.data(), bounds, kKeptEpochs);
    model->predict(testSet.data(), bounds, kKeptEpochs);
  }
  model.reset();
  return 0;
}
