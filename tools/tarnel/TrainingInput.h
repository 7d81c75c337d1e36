#pragma once
// The options `tarnel train` and `tarnel cv` share: which file, how its
// molecules are converted, and the model options; read into a training table
// and the manifest fields that describe it.

#include <string>
#include <vector>

#include "CliArgs.h"
#include "ModelManifest.h"
#include "TrainModels.h"

namespace tarnel {

// The input and conversion options (--smiles-col ... --standardize).
std::vector<CliOption> inputOptions();
// --models, --options, --validation, --seed, -j, --verbose, and a flag per model option.
std::vector<CliOption> trainingOptions();
// The flags of the model options, from the option table.
std::string modelOptionsHelp();
// Help text of both groups.
extern const char* const kInputOptionsHelp;
extern const char* const kTrainingOptionsHelp;

// Converts (or reads) `input` as the options say; skipped rows are reported on
// standard error. Fills the manifest's input, checksum, conversion and target.
// With `classification`, a row whose label is not 0, 1 or empty is skipped.
tarnel::TrainingTable readTrainingInput(const CliArgs& args, const std::string& command, const std::string& input,
                                        tarnel::Manifest& manifest, bool classification);

// The model options (defaults, then --options, then their flags), seed models,
// validation share and split seed; refuses a bad one before any work.
tarnel::TrainSettings trainingSettings(const CliArgs& args);

// The front door's trees head: on (treesHead 1) when every molecule has its
// SMILES and neither a flag nor the options file sets treesHead. A head, on by
// default or asked for, reads the wider descriptors (treesFeatures 1), learns
// from the validation molecules too once they chose its rounds (treesRefit 1)
// and, for classification, weighs three quarters (treesWeighted 1), each unless
// a flag or the options file says otherwise.
void defaultTreesHead(const CliArgs& args, const tarnel::TrainingTable& table, tarnel::TrainSettings& settings);

// Refuses an output directory that exists and is not empty (before any work).
void refuseUsedDirectory(const CliArgs& args, const std::string& dir);

}  // namespace tarnel
