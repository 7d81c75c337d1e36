#pragma once
// The options `tarnel train` and `tarnel cv` share: which file, how its
// molecules are converted, and the model options; read into a training table
// and the manifest fields that describe it.

#include <string>
#include <vector>

#include "CliArgs.h"
#include "ModelManifest.h"
#include "TrainModels.h"

// The input and conversion options (--smiles-col ... --standardize).
std::vector<CliOption> inputOptions();
// --models, --options, --validation, --seed, --seed-base, -j, --verbose.
std::vector<CliOption> trainingOptions();
// Help text of both groups.
extern const char* const kInputOptionsHelp;
extern const char* const kTrainingOptionsHelp;

// Converts (or reads) `input` as the options say; skipped rows are reported on
// standard error. Fills the manifest's input, checksum, conversion and target.
TrainingTable readTrainingInput(const CliArgs& args, const std::string& command, const std::string& input,
                                tarnel::Manifest& manifest);

// The model options, seed models, validation share and split seed of the options.
TrainSettings trainingSettings(const CliArgs& args);

// Refuses an output directory that exists and is not empty (before any work).
void refuseUsedDirectory(const CliArgs& args, const std::string& dir);
