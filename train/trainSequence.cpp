#include "trainSequence.h"

#include <cmath>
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

// The training molecules' labels, K per molecule, for the class weights.
std::vector<double> trainingLabels(Tarnel& model, const std::vector<Molecule*>& set) {
  std::vector<double> labels;
  for (const Molecule* m : set) {
    const double* l = model.labelsOf(*m);
    labels.insert(labels.end(), l, l + model.targetCount());
  }
  return labels;
}

// A single regression target has no per-target masking: every molecule it
// learns from or is judged on needs its label.
void refuseMissingLabels(const std::vector<Molecule*>& set, const std::string& list) {
  for (const Molecule* m : set)
    if (std::isnan(m->target))
      fatal(m->where() + " (" + m->token.substr(0, 40) + ") in the list " + list +
            ": its label is NA; a model of one regression target needs every label\n");
}

void writeTargetNames(const std::string& path, const std::vector<std::string>& names) {
  if (names.empty()) return removeIfPresent(path);
  AtomicFile out(path);
  if (!out.isOpen()) fatal("CANNOT WRITE " + path + "\n");
  for (const std::string& name : names) out.stream() << name << '\n';
  out.commit();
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
  Tarnel::checkTargetCount(options, data.targetCount());
  const bool several = options.ONN_OUTPUTS_NUMBER > 1 || options.classification != 0;
  const std::string modelDir = request.modelDirectory();
  const std::vector<Molecule*> all = data.pointers();

  const std::vector<Molecule*> trainSet = moleculeSet(data, train);
  const std::vector<Molecule*> testSet = moleculeSet(data, test);
  const std::vector<Molecule*> validationSet = moleculeSet(data, validation);
  if (!several) {
    refuseMissingLabels(trainSet, request.foldDirectory() + "/train");
    refuseMissingLabels(validationSet, request.foldDirectory() + "/validation");
    if (request.testMode) refuseMissingLabels(testSet, request.foldDirectory() + "/test");
  }
  // Scales the molecules of a list not scaled yet with the training ranges.
  const auto scaleLike = [&](const std::vector<Molecule*>& fresh) {
    if (several)
      data.normalizeEachTargetLike(fresh.data(), static_cast<int>(fresh.size()), options.classification != 0);
    else
      data.normalizeTargets(fresh.data(), static_cast<int>(fresh.size()), data.maxTarget, data.minTarget);
  };

  std::unordered_set<const Molecule*> scaled;
  const std::vector<Molecule*> trainScaled = notYetScaled(trainSet, scaled);
  if (trainScaled.empty()) fatal("THE TRAINING LIST " + request.foldDirectory() + "/train HOLDS NO MOLECULES\n");
  if (several)
    data.normalizeEachTarget(trainScaled.data(), static_cast<int>(trainScaled.size()), options.classification != 0);
  else
    data.normalizeTargets(trainScaled.data(), static_cast<int>(trainScaled.size()));
  const std::vector<double> bounds = data.bounds();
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
  writeTargetNames(modelDir + "/targets", data.targetNames);
  model->targetNames = data.targetNames;
  const int trainCount = static_cast<int>(trainSet.size());
  if (options.balance != 0) model->outputLoss.balanceClasses(trainingLabels(*model, trainSet), trainCount);
  // A classification output starts at its training base rate: from a logit of
  // 0 the first epochs drive the hidden units into saturation to reach a rare
  // class's rate, and the network then learns nothing else.
  if (options.classification != 0) {
    const std::vector<double> logits = model->outputLoss.baseLogits(trainingLabels(*model, trainSet), trainCount);
    for (std::size_t k = 0; k < logits.size(); ++k) model->ONN->upper->B[k] = logits[k];
  }

  if (request.restart) {
    // The fold's own pair: another fold's weights were trained on this fold's test molecules.
    const std::string epoch = std::to_string(request.restartEpoch);
    model->read(modelDir + "/ONN" + epoch, modelDir + "/MNN" + epoch);
    model->restartEpoch = request.restartEpoch;
  }

  if (request.validationMode) {
    scaleLike(notYetScaled(validationSet, scaled));
    model->trainAndValidate(trainSet.data(), validationSet.data(), bounds, kKeptEpochs);
  } else if (request.testMode) {
    scaleLike(notYetScaled(testSet, scaled));
    scaleLike(notYetScaled(validationSet, scaled));
    model->trainAndValidate(trainSet.data(), validationSet.data(), bounds, kKeptEpochs);
    model->predict(testSet.data(), bounds, kKeptEpochs);
  }
  model.reset();
  return 0;
}
