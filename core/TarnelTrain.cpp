// Training loop, validation and the final model selection.
#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <iostream>
#include <system_error>

#include "AtomicFile.h"
#include "Console.h"
#include "FastPath.h"
#include "General.h"
#include "Tarnel.h"
#include "TargetScores.h"

namespace {

// A superseded weight file that is already gone is fine; any other failure is not.
void removeWeightFile(const std::string& path) {
  // With an error_code, remove reports an absent file through its return value and leaves error
  // clear, which is why absence passes the test below.
  std::error_code error;
  std::filesystem::remove(path, error);
  if (error) fatal("CANNOT RUN " + path + "\n");
}

// The decay comes first, so the step is the rule's on the shrunk weights
// (AdamW: w - rate * decay * w - rate * step).
void updateAndReset(NNt& onn, NNt& mnn, double rate, bool adam, double decay) {
  if (decay != 0) {
    onn.decayWeights(rate * decay);
    mnn.decayWeights(rate * decay);
  }
  if (adam) {
    onn.updateWeightsAdam(rate);
    mnn.updateWeightsAdam(rate);
  } else {
    onn.updateWeightsClipped(rate);
    mnn.updateWeightsClipped(rate);
  }
  onn.resetGradient();
  mnn.resetGradient();
}

// Each target's range on the data set's scale (regression) or 1 (classification).
std::vector<double> targetRanges(const Tarnel& model, const std::vector<double>& bounds) {
  std::vector<double> ranges;
  for (int k = 0; k < model.targetCount(); ++k) {
    const std::vector<double> b = Tarnel::targetBounds(k, bounds);
    ranges.push_back(model.classification() ? 1.0 : b[1] - b[0]);
  }
  return ranges;
}

// With several outputs: per target its console lines and its fields of the log
// line, then the mean loss that ranks the epochs. Answers that loss.
double reportScores(const Tarnel& model, const std::string& prefix, int epoch, const std::vector<double>& rows,
                    const std::vector<double>& labels, int n, const std::vector<double>& bounds, std::ostream& log) {
  // The log line gets three fields per target and then the mean loss, so two targets give seven
  // fields. The header-free layout depends on this order.
  const std::vector<TargetScore> scores =
      scoreTargets(rows, labels, n, model.targetCount(), model.classification());
  for (int k = 0; k < model.targetCount(); ++k) {
    const TargetScore& s = scores[static_cast<std::size_t>(k)];
    const std::string name = model.targetName(k);
    if (model.classification()) {
      console() << prefix << "LOG LOSS and AUROC of " << name << " at epoch " << epoch << ' ' << s.logLoss << ' '
                << s.auroc << '\n'
                << prefix << "ACCURACY of " << name << ' ' << s.accuracy << '\n';
      log << s.logLoss << '\t' << s.auroc << '\t' << s.accuracy << '\t';
    } else {
      console() << prefix << "RMSE and AAE of " << name << " at epoch " << epoch << ' ' << s.rmse << ' ' << s.aae
                << '\n'
                << prefix << "PEARSON of " << name << ' ' << s.r2 << '\n';
      log << s.rmse << '\t' << s.aae << '\t' << s.r2 << '\t';
    }
  }
  const double key = meanLoss(scores, targetRanges(model, bounds), model.classification());
  console() << prefix << "MEAN LOSS at epoch " << epoch << ' ' << key << '\n';
  log << key << '\n';
  return key;
}

}  // namespace

// Copies the outputs of the last ONN forward into the given row, in the data set's units or as
// probabilities, beside the raw labels. Call it before another molecule goes through ONN, or the
// row gets that molecule's outputs.
void Tarnel::recordOutputs(const Molecule& molecule, const std::vector<double>& bounds, int row,
                           std::vector<double>& rows, std::vector<double>& labels) const {
  const int K = targetCount();
  const std::vector<double>& outputs = ONN->outputs();
  for (int k = 0; k < K; ++k) {
    const std::size_t at = static_cast<std::size_t>(row) * K + k;
    rows[at] = reported(outputs[static_cast<std::size_t>(k)], k, bounds);
    labels[at] = molecule.rawTargetAt(k);
  }
}

// Sorts the validated rows by rising error, moves the others behind them and returns how many were
// validated. Rows {-1, 0}, {1, 0.5}, {2, 0.3} become {2, 0.3}, {1, 0.5}, {-1, 0} and the answer is
// 2. Callers must not read past that count as if the rows were epochs.
int Tarnel::rankEpochs(EpochErrors& epochErrors) {
  // Rows of epochs before a restart hold no values: they are left out.
  EpochErrors ranked;
  EpochErrors unvalidated;
  // An unvalidated row carries epoch -1 and error 0.0; left in the sort, that 0.0 would rank it as
  // the best epoch.
  for (const auto& row : epochErrors) (row[0] >= 0 ? ranked : unvalidated).push_back(row);
  for (int m = static_cast<int>(ranked.size()) - 1; m >= 1; --m) {
    for (int j = 1; j <= m; ++j) {
      // The strict comparison leaves equal errors in place, so the earlier epoch wins a tie.
      if (ranked[j - 1][1] > ranked[j][1]) std::swap(ranked[j - 1], ranked[j]);
    }
  }
  std::copy(ranked.begin(), ranked.end(), epochErrors.begin());
  std::copy(unvalidated.begin(), unvalidated.end(),
            epochErrors.begin() + static_cast<long>(ranked.size()));
  return static_cast<int>(ranked.size());
}

// Runs before any training work: batchBlocks is later a modulus and epsEpoch a divisor, so zero in
// either must be stopped here. A single validation pair has no correlation, and validate saves no
// weights for it.
void Tarnel::checkTrainingSetup(const myOptions& trainingOptions, int validationCount) {
  if (trainingOptions.batchBlocks < 1) fatal("batchBlocks must be 1 or more for training\n");
  if (trainingOptions.epsEpoch < 1) fatal("epsEpoch must be 1 or more for training\n");
  if (validationCount < 2) {
    fatal("THE VALIDATION SET HOLDS " + std::to_string(validationCount) +
          " MOLECULES: AT LEAST 2 ARE NEEDED TO SELECT A MODEL\n");
  }
}

void Tarnel::checkTargetCount(const myOptions& trainingOptions, int dataSetTargets) {
  if (trainingOptions.ONN_OUTPUTS_NUMBER != dataSetTargets)
    fatal("ONN_OUTPUTS_NUMBER is " + std::to_string(trainingOptions.ONN_OUTPUTS_NUMBER) + ": the data set gives " +
          std::to_string(dataSetTargets) + (dataSetTargets == 1 ? " target" : " targets") +
          " per molecule (training needs one output per target)\n");
}

// Builds a permutation by putting each i into a randomly drawn free slot, where -1 marks a free
// one. Occupied slots are drawn again, so the last value takes about n draws on average. The same
// seed gives the same order with the same C library.
std::vector<int> Tarnel::shuffle(int n, int seed) {
  std::vector<int> perm(static_cast<size_t>(std::max(n, 0)), -1);
  // The generator behind srand and rand is shared by the whole process, so the lock is held from
  // seeding to the last draw.
  const auto randomLock = lockSeededRandom();
  srand(static_cast<unsigned>(seed));
  for (int i = 0; i < n; ++i) {
    int k;
    do {
      // With a RAND_MAX of 2147483647 the scaled draw stays below 1 and k within 0..n-1. For n =
      // 10, a draw of 1073741824 gives slot 5.
      k = static_cast<int>(static_cast<double>(rand()) * (1.0 / 2147483648.0) * n);
    } while (perm[k] != -1);
    perm[k] = i;
  }
  return perm;
}

double Tarnel::trainStep(Molecule* molecule, double* onnAttributes) {
  if (fastPath) {
    const int m = fastPath->indexOf(molecule);
    if (m >= 0) return fastPath->trainStep(view(), m, labelsOf(*molecule), molecule->logP, onnAttributes);
  }
  refuseReferencePath();
  Graph& graph = *molecule->graph;
  graph.orderGraph();
  graph.loadNeighbours();
  std::vector<double> sum(static_cast<size_t>(MNN->nOutputs), 0.0);
  NodeIOTable table;
  initNodeIO(molecule, table);
  forwardMNN(molecule, table, sum.data());
  if (popertiesNum == 1) onnAttributes[0] = molecule->logP;
  ONN->forward(onnAttributes, sum.data());
  const double* labels = labelsOf(*molecule);
  std::vector<double> error(static_cast<size_t>(ONN->nOutputs));
  outputLoss.outputError(ONN->upper->output.data(), labels, error.data());
  ONN->backwardFromOutputError(error.data());
  ONN->gradient(onnAttributes, sum.data(), labels);
  backwardMNN(molecule, table);
  const double y = ONN->upper->output[0];
  table.clear();
  graph.unloadGraph();
  return y;
}

void Tarnel::trainAndValidate(Molecule* const* trainMolecules,
                              Molecule* const* validationMolecules,
                              const std::vector<double>& bounds, int nModels) {
  const int T = static_cast<int>(trainIndices.size());
  const int V = static_cast<int>(validationIndices.size());
  checkTrainingSetup(options, V);
  for (const MoleculeList& list : {MoleculeList{trainMolecules, T}, MoleculeList{validationMolecules, V}})
    for (int i = 0; i < list.second; ++i)
      checkTargetCount(options, static_cast<int>(list.first[i]->moreTargets.size()) + 1);
  const FastScope fast(*this, {{trainMolecules, T}, {validationMolecules, V}});
  const int nEpochs = options.nEpochs;
  const bool adam = options.adam != 0;

  // The rate falls by one step per epoch and then stays at epsilonMin: runs
  // longer than epsEpoch would otherwise go on with a negative rate.
  double rate = options.epsilon;
  const double step = (options.epsilon - options.epsilonMin) / options.epsEpoch;
  const auto lower = [&](double r) { return std::max(r - step, options.epsilonMin); };
  for (int e = 0; e < restartEpoch; ++e) rate = lower(rate);
  int seed = 5;
  std::vector<double> onnAttributes(static_cast<std::size_t>(onnInputWidth()), 0.0);
  std::vector<double> bestEpochs(static_cast<size_t>(std::max(nModels, 0)), 0.0);
  EpochErrors epochErrors(static_cast<size_t>(std::max(nEpochs, 0)), {-1.0, 0.0});
  std::vector<double> validationPredictions(static_cast<size_t>(V), 0.0);
  std::vector<double> validationTargets(static_cast<size_t>(V), 0.0);
  std::vector<double> predictions(static_cast<size_t>(T));
  std::vector<double> targets(static_cast<size_t>(T));
  const bool several = severalOutputs();
  const std::size_t K = static_cast<std::size_t>(targetCount());
  std::vector<double> rows(several ? T * K : 0), labels(several ? T * K : 0);

  // The draws follow the model's seed, so a run is repeated exactly.
  const bool dropping = options.dropout > 0;
  if (dropping) ONN->setHiddenDropout(options.dropout, 0x5EED0000ULL + static_cast<unsigned>(options.seed));
  for (int e = restartEpoch; e < nEpochs; ++e) {
    console() << "Epoch:" << e << '\n';
    const std::vector<int> perm = shuffle(T, seed);
    std::fill(predictions.begin(), predictions.end(), 0.0);
    std::fill(targets.begin(), targets.end(), 0.0);
    const long start = static_cast<long>(clock());
    if (dropping) ONN->dropHidden(true);
    for (int p = 0; p < T; ++p) {
      Molecule* m = trainMolecules[perm[p]];
      onnInputs(*m, m->logP, onnAttributes.data());
      const double y = trainStep(m, onnAttributes.data());
      predictions[p] = denormalize(y, bounds);
      targets[p] = m->rawTarget;
      if (several) recordOutputs(*m, bounds, p, rows, labels);
      if (p > 0 && p % options.batchBlocks == 0) updateAndReset(*ONN, *MNN, rate, adam, options.weightDecay);
    }
    updateAndReset(*ONN, *MNN, rate, adam, options.weightDecay);
    if (dropping) ONN->dropHidden(false);

    logError.open(filePath("logError"), std::ios::app);
    if (!logError.is_open()) fatal("CANNOT OPEN logError file\n");
    if (several) {
      reportScores(*this, "", e, rows, labels, T, bounds, logError);
      console() << "epsilon:" << rate << '\n';
    } else {
      const std::vector<double> error = computeError(targets, predictions, T);
      const double r2 = computeCorrelation(targets, predictions, T);
      console() << "RMSE and AAE at epoch " << e << ' ' << error[0] << ' ' << error[1] << '\n'
                << "PEARSON " << r2 << '\n'
                << "epsilon:" << rate << '\n';
      logError << error[0] << '\t' << error[1] << '\t' << r2 << '\n';
    }
    rate = lower(rate);
    ++seed;
    validate(validationMolecules, bounds, bestEpochs, validationPredictions, validationTargets, e,
             nModels, epochErrors);
    logError.close();
    console() << "epoch CPU_time_usage = "
              << get_CPU_time_usage(static_cast<long>(clock()), start) << '\n';
  }
}

// Opens both files before writing either, so a refusal of one stops the run with neither
// committed. The messages are collected first to report both failures at once.
void Tarnel::saveEpoch(int epoch) {
  const std::string name = std::to_string(epoch);
  // A pair that cannot be saved would leave a model that cannot be selected
  // or predicted with: the run ends instead of going on.
  AtomicFile mnnFile(filePath("MNN" + name));
  AtomicFile onnFile(filePath("ONN" + name));
  std::string refused;
  if (!mnnFile.isOpen()) refused += "CANNOT WRITE MNN MODEL\n";
  if (!onnFile.isOpen()) refused += "CANNOT WRITE ONN MODEL\n";
  if (!refused.empty()) fatal(refused);
  write(onnFile.stream(), mnnFile.stream());
  // Commits begin once both networks are written, so no file is put in place while its partner is
  // still being produced.
  mnnFile.commit();
  onnFile.commit();
}

// The mean loss takes the place that the RMSE has with one output, so rankEpochs treats both cases
// alike.
void Tarnel::validateSeveral(double key, int epoch, EpochErrors& epochErrors) {
  // The validation set holds at least two molecules (checkTrainingSetup).
  if (epoch >= 0 && epoch < static_cast<int>(epochErrors.size())) epochErrors[epoch] = {static_cast<double>(epoch), key};
  saveEpoch(epoch);
}

void Tarnel::validate(Molecule* const* validationMolecules, const std::vector<double>& bounds,
                      std::vector<double>& bestEpochs, std::vector<double>& predictions,
                      std::vector<double>& targets, int epoch, int nModels,
                      EpochErrors& epochErrors) {
  logValidationError.open(filePath("logValidationError"), std::ios::app);
  if (!logValidationError.is_open()) fatal("CANNOT OPEN logTestError file\n");
  const int V = static_cast<int>(validationIndices.size());
  std::vector<double> epochPredictions(static_cast<size_t>(V));
  std::vector<double> epochTargets(static_cast<size_t>(V));
  const bool several = severalOutputs();
  const std::size_t K = static_cast<std::size_t>(targetCount());
  std::vector<double> rows(several ? V * K : 0), labels(several ? V * K : 0);
  std::vector<double> onnAttributes(static_cast<std::size_t>(onnInputWidth()), 0.0);
  for (int i = 0; i < V; ++i) {
    onnInputs(*validationMolecules[i], validationMolecules[i]->logP, onnAttributes.data());
    epochPredictions[i] = denormalize(forward(validationMolecules[i], onnAttributes.data(), nullptr), bounds);
    epochTargets[i] = validationMolecules[i]->rawTarget;
    if (several) recordOutputs(*validationMolecules[i], bounds, i, rows, labels);
  }
  if (several) {
    const double key = reportScores(*this, "Validation ", epoch, rows, labels, V, bounds, logValidationError);
    validateSeveral(key, epoch, epochErrors);
  }
  const std::vector<double> error = computeError(epochTargets, epochPredictions, V);
  if (several) {
    // Reported and saved above.
  } else if (V <= 1) {
    console() << "Validation RMSE and AAE at epoch " << epoch << ' ' << error[0] << ' ' << error[1] << '\n';
    logValidationError << error[0] << '\t' << error[1] << '\n';
  } else {
    console() << "Validation RMSE and AAE at epoch " << epoch << ' ' << error[0] << ' ' << error[1] << '\n';
    const double r2 = computeCorrelation(epochTargets, epochPredictions, V);
    console() << "Validation PEARSON " << r2 << '\n';
    if (epoch >= 0 && epoch < static_cast<int>(epochErrors.size())) {
      epochErrors[epoch] = {static_cast<double>(epoch), error[0]};
    }
    saveEpoch(epoch);
    logValidationError << error[0] << '\t' << error[1] << '\t' << r2 << '\n';
  }
  logValidationError.close();
  if (epoch != options.nEpochs - 1) return;

  const int validated = rankEpochs(epochErrors);
  const int kept = std::min(nModels, validated);
  if (kept < 1) fatal("NO EPOCH WAS VALIDATED IN THIS RUN: NO MODEL CAN BE SELECTED\n");
  if (static_cast<int>(bestEpochs.size()) < kept) bestEpochs.resize(static_cast<size_t>(kept), 0.0);

  // Rewritten, not appended: the directory must predict with this run's epochs.
  // Written before the superseded pairs go, and only after every kept pair is
  // complete on disk: a directory with a `models` file is a usable model.
  AtomicFile models(filePath("models"));
  if (!models.isOpen()) fatal("CANNOT OPEN " + modelDir + "/models\n");
  for (int k = 0; k < kept; ++k) {
    bestEpochs[k] = epochErrors[k][0];
    models.stream() << static_cast<int>(bestEpochs[k]) << '\n';
  }
  models.commit();

  for (int k = kept; k < validated; ++k) {
    const std::string name = std::to_string(static_cast<int>(epochErrors[k][0]));
    removeWeightFile(filePath("MNN" + name));
    removeWeightFile(filePath("ONN" + name));
  }

  // Each kept pair is loaded once; every molecule's sum still adds in rank order.
  std::vector<double> sums(static_cast<size_t>(V), 0.0);
  std::vector<double> ensemble(several ? V * K : 0, 0.0);
  for (int k = 0; k < kept; ++k) {
    const std::string name = std::to_string(static_cast<int>(bestEpochs[k]));
    read(filePath("ONN" + name), filePath("MNN" + name));
    for (int i = 0; i < V; ++i) {
      onnInputs(*validationMolecules[i], validationMolecules[i]->logP, onnAttributes.data());
      sums[i] += forward(validationMolecules[i], onnAttributes.data(), nullptr);
      if (several) addOutputs(i, ensemble);
    }
  }
  if (several) {
    writeEnsemble(validationMolecules, V, ensemble, kept, bounds, "logTPVal", logTPVal);
    return closeWithFlag(logTPVal, "logTPVal", "flagVal");
  }
  if (static_cast<int>(predictions.size()) < V) predictions.resize(static_cast<size_t>(V));
  if (static_cast<int>(targets.size()) < V) targets.resize(static_cast<size_t>(V));
  for (int i = 0; i < V; ++i) {
    predictions[i] = denormalize(sums[i] / kept, bounds);
    targets[i] = validationMolecules[i]->rawTarget;
  }

  console() << "Writing logTPVal\n";
  for (int i = 0; i < V; ++i) {
    logTPVal << predictions[i] << '\t' << targets[i] << '\n';
    console() << predictions[i] << '\t' << targets[i] << '\n';
  }
  closeWithFlag(logTPVal, "logTPVal", "flagVal");
}
