#pragma once
// Training a model directory in-process: M seed models, each a run of the
// trainer's own sequence on the same training and validation molecules, in
// parallel threads. The trainer's text goes to each seed model's tarnel.log
// (and, when asked, to a shared stream as well); nothing goes to the console.

#include <atomic>
#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

#include "ModelManifest.h"

// Molecules ready for the trainer: a data set file's text, in input order.
struct TrainingTable {
  std::string dataSetText;  // the count line, then one record per molecule
  int molecules = 0;
  long read = 0, skipped = 0;  // input molecules, and those conversion skipped
};

struct TrainSettings {
  ModelOptions options;          // `seed` is that of model 0; model k gets seed + k
  int models = 5;
  double validationShare = 0.1;
  std::uint64_t splitSeed = 1;
  int threads = 1;               // seed models trained at once
  std::ostream* verbose = nullptr;  // when set, also gets the trainer's text, line by line
  // When set, counts the epochs finished over all seed models (for a progress line).
  std::atomic<long>* epochsDone = nullptr;
};

// The default options of every program that trains (tarnelCV's defaults), with
// `folds` 1.
ModelOptions defaultTrainOptions();

// Trains into `dir` (created; it must not exist or be empty) and writes its
// manifest, completing `description` (its program version, command line, input,
// conversion and target are kept). Throws Fatal when a run fails; the directory
// then holds no manifest and is no model.
Manifest trainModelDirectory(const TrainingTable& table, const TrainSettings& settings, Manifest description,
                             const std::string& dir);

// Reads a data set file as a training table; throws Fatal naming the path.
TrainingTable readDataSetTable(const std::string& path);
