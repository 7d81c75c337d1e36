#pragma once
// Training a model directory in-process: M seed models, each a run of the
// trainer's own sequence on the same training and validation molecules, in
// parallel threads. The trainer's text goes to each seed model's tarnelTrain.log
// (and, when asked, to a shared stream as well); nothing goes to the console.

#include <atomic>
#include <cstdint>
#include <iosfwd>
#include <mutex>
#include <string>
#include <vector>

#include "ModelCalibration.h"
#include "ModelManifest.h"
#include "MoleculeSource.h"

namespace tarnel {

// Molecules ready for the trainer, in input order.
struct TrainingTable {
  std::vector<std::string> records;      // per molecule: its data set record
  std::vector<std::string> ids, smiles;  // per molecule, "" when not known
  std::vector<long> rows;                 // per molecule, its 0-based input row (empty when not known)
  long read = 0, skipped = 0;            // input molecules, and those conversion skipped
  // Per input row, when the table was built row by row: "ok", or why the row
  // was left out.
  std::vector<std::string> statuses;
  // With several targets (or a data set file's targets header) their names, in
  // the records' order; empty for one target.
  std::vector<std::string> targetNames;
  // Rows added are checked as labels of classes 0 and 1 (a row with another
  // label is left out with its reason).
  bool classification = false;

  int molecules() const { return static_cast<int>(records.size()); }
  int targets() const { return targetNames.empty() ? 1 : static_cast<int>(targetNames.size()); }
  // The data set file: the targets header with several targets, the count
  // line, then the records.
  std::string dataSetText() const;
  // The molecules at these positions, in this order.
  TrainingTable subset(const std::vector<int>& positions) const;
};

struct TrainSettings {
  tarnel::ModelOptions options;          // `seed` is that of model 0; model k gets seed + k
  int models = 5;
  double validationShare = 0.1;
  std::uint64_t splitSeed = 1;
  int threads = 1;               // seed models trained at once
  // Calibrate prediction intervals on the validation molecules once the seed
  // models are trained (the model directory's "intervals" file).
  bool intervals = true;
  // Record the applicability domain (the model directory's "domain" file):
  // the training molecules' fingerprints and descriptors.
  bool domain = true;
  std::ostream* verbose = nullptr;  // when set, also gets the trainer's text, line by line
  // When set, counts the epochs finished over all seed models (for a progress line).
  std::atomic<long>* epochsDone = nullptr;
};

// Refuses (throws Fatal) settings training would refuse later: no models, no
// threads, options the trainer refuses, seeds past the int range.
void checkTrainSettings(const TrainSettings& settings);

// Throws Fatal when dir exists and is not an empty directory.
void refuseUsedModelDirectory(const std::string& dir);

// The default options of every program that trains (tarnelCV's defaults), with
// `folds` 1.
tarnel::ModelOptions defaultTrainOptions();

// One model directory in training. The constructor creates `dir` (it must not
// exist or be empty), chooses the validation molecules and writes each seed
// model's options (after checking every setting, so that a refused training
// leaves nothing behind); trainSeed runs one seed model (different seed models may
// run at once in different threads); finish checks that all succeeded, writes
// the manifest and returns it, completing `description` (its program version,
// command line, input, conversion and target are kept).
class ModelTraining {
 public:
  ModelTraining(const TrainingTable& table, const TrainSettings& settings, tarnel::Manifest description, std::string dir);
  int seedModels() const { return settings_.models; }
  void trainSeed(int k);
  tarnel::Manifest finish();
  const std::string& directory() const { return dir_; }

 private:
  TrainSettings settings_;
  tarnel::Manifest manifest_;
  std::string dir_, dataSet_;
  CalibrationInput calibration_;
  std::vector<std::string> smiles_;  // per molecule, for the trees head
  std::vector<double> descriptorInputs_;  // per molecule its scaled descriptor inputs (descriptorInputs)
  // With treesLearned, the features every seed model's trees read first, per
  // molecule: made once, by the first seed model that needs them.
  std::once_flag featuresMade_;
  std::vector<float> features_;
  std::vector<int> train_, validation_;
  std::vector<std::string> failures_;
};

// Runs every seed model of every training on `threads` threads.
void trainSeedModels(const std::vector<ModelTraining*>& trainings, int threads);

// ModelTraining, all its seed models on settings.threads threads, finish. Throws
// Fatal when a run fails; the directory then holds no manifest and is no model.
tarnel::Manifest trainModelDirectory(const TrainingTable& table, const TrainSettings& settings, tarnel::Manifest description,
                             const std::string& dir);

// Reads a data set file as a training table; throws Fatal naming the path.
TrainingTable readDataSetTable(const std::string& path);
// The same of a data set file's text; messages name it `path`.
TrainingTable dataSetTable(const std::string& text, const std::string& path);

// Converts one read row (its molecule, target and logP texts) and appends it
// to the table: its record, or the reason it is left out (in statuses and
// counted in skipped). With several targets, row.moreTargets holds the second
// and later labels' texts ("" for a missing one).
void appendTrainingRow(TrainingTable& table, const SourceRecord& row, const RecordSettings& settings);


// Converts SMILES with their targets (and logP, when not empty) as the
// converter converts a CSV of them. Molecules that cannot be converted are left
// out, each reported in `skipped` ("position: reason") when it is given.
TrainingTable tableFromSmiles(const std::vector<std::string>& smiles, const std::vector<double>& targets,
                              const std::vector<double>& logP, const RecordSettings& settings,
                              std::vector<std::string>* skipped);
// The same with several targets: targets[k] holds target k's value per SMILES
// (NaN: a missing label), names[k] its name; with one column the table is the
// one above. With `classification`, labels must be 0, 1 or missing.
TrainingTable tableFromSmiles(const std::vector<std::string>& smiles, const std::vector<std::vector<double>>& targets,
                              const std::vector<std::string>& names, const std::vector<double>& logP,
                              const RecordSettings& settings, std::vector<std::string>* skipped,
                              bool classification = false);

}  // namespace tarnel
