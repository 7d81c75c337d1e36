#include "CrossValidation.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include <GraphMol/ROMol.h>
#include <GraphMol/SmilesParse/SmilesParse.h>

#include "AtomicWrite.h"
#include "Console.h"
#include "Error.h"
#include "DataSet.h"
#include "Experiment.h"
#include "FoldPlan.h"
#include "GroupFolds.h"
#include "General.h"
#include "DomainFingerprint.h"
#include "IntervalCalibration.h"
#include "MoleculeFeatures.h"
#include "InputChecksums.h"
#include "LineSink.h"
#include "ListFile.h"
#include "ModelDirectory.h"
#include "Model.h"
#include "RdkitLog.h"
#include "ReportExtras.h"
#include "Scaffold.h"
#include "TextFiles.h"
#include "ValidationSplit.h"

namespace tarnel {

namespace fs = std::filesystem;

namespace {

// Missing parent directories are made too, and a directory that already exists is no error.
void makeDirectory(const std::string& path) {
  std::error_code error;
  fs::create_directories(path, error);
  if (error) fatal("cannot create " + path + ": " + error.message() + "\n");
}

// The molecules at these positions of the table through the model: their
// predictions, and the molecules (each with its labels) in `data`.
std::vector<MoleculePrediction> predictPart(const Model& predictor, const TrainingTable& table,
                                            const std::vector<int>& positions, int threads, const std::string& what,
                                            std::unique_ptr<DataSet>& data) {
  const TrainingTable part = table.subset(positions);
  std::istringstream records(part.dataSetText());
  data = std::make_unique<DataSet>(records, 1, what);
  const std::vector<Molecule*> molecules = data->pointers();
  std::vector<MoleculePrediction> out(molecules.size());
  // A data set file gives no SMILES; a trees head then says so per molecule.
  const std::string* smiles = part.smiles.size() == molecules.size() ? part.smiles.data() : nullptr;
  predictor.predict(molecules.data(), smiles, static_cast<int>(molecules.size()), threads, out.data());
  return out;
}

// The fold's test molecules through its model: those with a prediction, each
// seed model's prediction and the molecule's target (with several targets or
// classes, every target's); the others in leftOut.
FoldResults predictFold(int f, const std::string& modelDir, const TrainingTable& table, const std::vector<int>& test,
                        int threads, double coverage, std::vector<std::string>& leftOut, std::vector<std::string>& notes,
                        std::string& parts) {
  NullStream quiet;
  const ConsoleRedirect redirect(quiet);
  const Model predictor(modelDir);
  std::unique_ptr<DataSet> data;
  const std::vector<MoleculePrediction> out =
      predictPart(predictor, table, test, threads, "fold " + std::to_string(f) + " test molecules", data);
  const std::vector<Molecule*> molecules = data->pointers();
  const std::size_t K = static_cast<std::size_t>(predictor.targets());
  const bool perTarget = K > 1 || predictor.classification();
  FoldResults fold;
  if (perTarget) {
    fold.targets.resize(K);
    for (TargetFold& t : fold.targets) t.predicted.resize(static_cast<std::size_t>(predictor.seedModels()));
  } else {
    fold.predicted.resize(static_cast<std::size_t>(predictor.seedModels()));
  }
  // A calibration too small for the coverage gives its test molecules no interval: said once per fold and target.
  if (!predictor.classification())
    for (std::size_t t = 0; t < K; ++t)
      if (const IntervalCalibration* c = predictor.intervals(static_cast<int>(t))) {
        const std::string why = tooFewForCoverage(*c, coverage, K == 1 ? "" : predictor.targetNames()[t]);
        if (!why.empty()) notes.push_back("fold " + std::to_string(f) + ": " + why + ": its test molecules have no interval");
      }
  std::vector<std::uint64_t> bits(kMorganWords);
  for (std::size_t i = 0; i < out.size(); ++i) {
    if (!out[i].ok()) {
      leftOut.push_back("fold " + std::to_string(f) + ": molecule " + std::to_string(test[i]) +
                        " has no prediction (" + out[i].status + ")");
      continue;
    }
    fold.testIndices.push_back(test[i]);
    for (std::size_t t = 0; t < fold.targets.size(); ++t) {
      TargetFold& target = fold.targets[t];
      target.measured.push_back(molecules[i]->rawTargetAt(static_cast<int>(t)));
      for (std::size_t m = 0; m < target.predicted.size(); ++m) target.predicted[m].push_back(out[i].perSeedTargets[m * K + t]);
      // A model that calibrates its probabilities gives them calibrated, and the ensemble's before.
      if (!out[i].uncalibrated.empty()) {
        target.calibrated.push_back(out[i].predictions[t]);
        target.uncalibrated.push_back(out[i].uncalibrated[t]);
      }
      if (const IntervalCalibration* c = predictor.classification() ? nullptr : predictor.intervals(static_cast<int>(t))) {
        const Interval range = predictionInterval(*c, out[i].predictions[t], out[i].spreads[t], coverage);
        target.lower.push_back(range.lower);
        target.upper.push_back(range.upper);
      }
    }
    if (!perTarget) fold.measured.push_back(molecules[i]->rawTarget);
    if (predictor.needsSmiles())
      parts += std::to_string(test[i]) + "," + shortestDecimal(molecules[i]->rawTarget) + "," +
               shortestDecimal(out[i].network) + "," + shortestDecimal(out[i].trees) + "\n";
    for (std::size_t m = 0; m < fold.predicted.size(); ++m) fold.predicted[m].push_back(out[i].perSeed[m]);
    if (const IntervalCalibration* c = perTarget ? nullptr : predictor.intervals()) {
      const Interval range = predictionInterval(*c, out[i].prediction, out[i].spread, coverage);
      const Interval constant = constantInterval(*c, out[i].prediction, coverage);
      fold.lower.push_back(range.lower);
      fold.upper.push_back(range.upper);
      fold.constantLower.push_back(constant.lower);
      fold.constantUpper.push_back(constant.upper);
    }
    if (const ApplicabilityDomain* domain = predictor.domain()) {
      const std::size_t at = static_cast<std::size_t>(test[i]);
      const bool known = at < table.smiles.size() && smilesFingerprint(table.smiles[at], bits.data());
      const DomainCheck c = domain->check(known ? bits.data() : nullptr, out[i].descriptor.data());
      fold.similarity.push_back(c.similarity);
      fold.outOfDomain.push_back(c.inside ? 0 : 1);
    }
  }
  return fold;
}

// Test folds by scaffold: each molecule's Bemis-Murcko scaffold of its SMILES.
void scaffoldTests(const TrainingTable& table, std::vector<FoldLists>& plan) {
  std::vector<std::string> keys;
  const RdkitLogPause quiet;
  for (int i = 0; i < table.molecules(); ++i) {
    std::unique_ptr<RDKit::RWMol> mol;
    // RDKit reports a syntax error with a null pointer but a failed sanitisation with an
    // exception; both end as a null molecule and so in the same message.
    try {
      if (i < static_cast<int>(table.smiles.size()) && !table.smiles[i].empty())
        mol.reset(RDKit::SmilesToMol(table.smiles[i]));
    } catch (const std::exception&) {
      mol.reset();
    }
    if (!mol)
      fatal("scaffold folds need every molecule's SMILES; molecule " + std::to_string(i) +
            " has none that RDKit reads (a data set file gives none)\n");
    // Every molecule adds one key or ends the run, so keys[i] stays the scaffold of molecule i.
    keys.push_back(murckoScaffold(*mol));
  }
  // Only the test lists of the plan are replaced; its other lists still belong to the earlier
  // plan, and the caller derives the training molecules from test alone. With fold[7] equal to 2,
  // molecule 7 goes to plan[2].test, and each list comes out in ascending order.
  const std::vector<int> fold = groupFolds(keys, static_cast<int>(plan.size()));
  for (FoldLists& lists : plan) lists.test.clear();
  for (int i = 0; i < table.molecules(); ++i) plan[static_cast<std::size_t>(fold[i])].test.push_back(i);
}

// Test folds as the table numbers them.
std::vector<FoldLists> columnTests(const CrossValidationSettings& cv, int molecules) {
  if (static_cast<int>(cv.testFold.size()) != molecules)
    fatal("the fold column gives " + std::to_string(cv.testFold.size()) + " folds for " + std::to_string(molecules) +
          " molecules\n");
  std::vector<FoldLists> plan(static_cast<std::size_t>(cv.folds));
  for (int i = 0; i < molecules; ++i) {
    const int f = cv.testFold[static_cast<std::size_t>(i)];
    if (f >= cv.folds) fatal("molecule " + std::to_string(i) + " is in test fold " + std::to_string(f) + " of " +
                             std::to_string(cv.folds) + "\n");
    if (f >= 0) plan[static_cast<std::size_t>(f)].test.push_back(i);
  }
  for (int f = 0; f < cv.folds; ++f)
    if (plan[static_cast<std::size_t>(f)].test.empty())
      fatal("test fold " + std::to_string(f) + " has no molecule (its rows were all skipped)\n");
  return plan;
}

}  // namespace

const char* foldSplitName(FoldSplit split) {
  switch (split) {
    case FoldSplit::scaffold: return "scaffold";
    case FoldSplit::column: return "column";
    case FoldSplit::random: break;
  }
  return "random";
}

CrossValidationOutcome crossValidate(const TrainingTable& table, const TrainSettings& settings,
                                     const CrossValidationSettings& cv, const tarnel::Manifest& description,
                                     std::ostream& reportText) {
  Experiment e;
  e.dir = cv.dir;
  e.test = "cv";
  e.data = cv.dataName + ".dat";
  e.folds = cv.folds;
  e.models = settings.models;
  e.molecules = table.molecules();
  e.seed = settings.splitSeed;
  e.validationShare = settings.validationShare;
  ReportRequest report = cv.report;
  if (report.outDir.empty()) report.outDir = e.at("report");
  report.split = foldSplitName(cv.split);
  if (report.targets.empty()) {
    const bool classification = settings.options.classification != 0;
    if (table.targetNames.size() > 1)
      for (const std::string& name : table.targetNames) report.targets.push_back({name, classification});
    else
      report.targets = {{description.targetSource.empty() ? report.label : description.targetSource, classification}};
  }

  // Everything that can be refused is, before the directory is made, so that
  // a corrected rerun finds it as it was.
  checkTrainSettings(settings);
  checkCoverage(report.coverage, "the coverage");
  checkDataName(e.data);
  if (report.html && !reportExtras().html)
    fatal("--html needs the chemistry library (RDKit) to draw the molecules; this program was built without it\n");
  std::vector<FoldLists> plan = cv.split == FoldSplit::column
                                    ? columnTests(cv, e.molecules)
                                    : planFolds(e.molecules, cv.folds, settings.validationShare, settings.splitSeed);
  if (cv.split == FoldSplit::scaffold) scaffoldTests(table, plan);
  // Each fold trains on the molecules outside its test set, in input order,
  // with the validation choice training makes among them.
  std::vector<std::vector<int>> rests(static_cast<std::size_t>(cv.folds));
  std::vector<TrainValidation> splits;
  for (int f = 0; f < cv.folds; ++f) {
    std::vector<char> inTest(static_cast<std::size_t>(e.molecules), 0);
    for (int i : plan[f].test) inTest[i] = 1;
    for (int i = 0; i < e.molecules; ++i)
      if (!inTest[i]) rests[f].push_back(i);
    if (rests[f].size() < 4)
      fatal("fold " + std::to_string(f) + " leaves " + std::to_string(rests[f].size()) +
            " molecules outside its test set; training needs at least 4 (2 to validate, 2 to train)\n");
    splits.push_back(splitValidation(static_cast<int>(rests[f].size()), settings.validationShare, settings.splitSeed));
  }
  refuseUsedModelDirectory(cv.dir);

  makeDirectory(e.at("data"));
  makeDirectory(e.at("models"));
  writeFileAtomically(e.at("data/" + e.data), table.dataSetText());
  std::string side = "index,id,smiles\n";
  for (int i = 0; i < table.molecules(); ++i)
    side += std::to_string(i) + "," + csvQuoted(table.ids[i]) + "," + csvQuoted(table.smiles[i]) + "\n";
  writeFileAtomically(e.at("data/" + e.data + ".molecules.csv"), side);

  std::vector<TrainingTable> foldTables(static_cast<std::size_t>(cv.folds));
  std::vector<std::unique_ptr<ModelTraining>> trainings;
  for (int f = 0; f < cv.folds; ++f) {
    foldTables[f] = table.subset(rests[f]);
    Manifest foldDescription = description;
    foldDescription.commandLine += " (fold " + std::to_string(f) + ")";
    trainings.push_back(std::make_unique<ModelTraining>(foldTables[f], settings, foldDescription,
                                                        e.at("models/fold" + std::to_string(f))));
    makeDirectory(e.at(e.foldDir(f)));
    std::vector<int> train, validation;
    for (int p : splits[f].train) train.push_back(rests[f][p]);
    for (int p : splits[f].validation) validation.push_back(rests[f][p]);
    writeListFile(e.at(e.foldDir(f) + "/train"), train);
    writeListFile(e.at(e.foldDir(f) + "/validation"), validation);
  }
  std::vector<ModelTraining*> all;
  for (const auto& t : trainings) all.push_back(t.get());
  trainSeedModels(all, settings.threads);

  CrossValidationOutcome outcome;
  outcome.molecules = e.molecules;
  std::vector<FoldResults> results;
  std::string parts;
  for (int f = 0; f < cv.folds; ++f) {
    trainings[f]->finish();
    results.push_back(predictFold(f, trainings[f]->directory(), table, plan[f].test, settings.threads, report.coverage,
                                  outcome.leftOut, report.notes, parts));
    outcome.tested += static_cast<int>(results.back().testIndices.size());
    writeListFile(e.at(e.foldDir(f) + "/test"), results.back().testIndices);
    if (report.plots)
      for (int m = 0; m < settings.models; ++m) {
        const std::string seedDir = trainings[f]->directory() + "/" + seedModelPath(m) + "/";
        report.trainingCurves.push_back(readEpochCurve(seedDir + "logError"));
        report.validationCurves.push_back(readEpochCurve(seedDir + "logValidationError"));
      }
  }
  recordInputs(e);  // the lists and data as they were tested
  writeExperiment(e);
  if (outcome.tested == 0)
    fatal("no test molecule of any fold could be predicted, so there is nothing to report (" +
          std::to_string(outcome.leftOut.size()) + " left out; " +
          (outcome.leftOut.empty() ? std::string("no test molecules") : outcome.leftOut.front()) + ")\n");
  double absolute = 0, squared = 0;
  for (const FoldResults& fold : results)
    for (std::size_t i = 0; i < fold.measured.size(); ++i) {
      double mean = 0;
      for (const std::vector<double>& seed : fold.predicted) mean += seed[i];
      const double error = mean / static_cast<double>(fold.predicted.size()) - fold.measured[i];
      absolute += std::fabs(error);
      squared += error * error;
    }
  outcome.mae = absolute / outcome.tested;
  outcome.rmse = std::sqrt(squared / outcome.tested);
  writeReport(e, results, report, reportText);
  if (!parts.empty()) writeFileAtomically(report.outDir + "/parts.csv", "index,measured,network,trees\n" + parts);
  return outcome;
}

}  // namespace tarnel
