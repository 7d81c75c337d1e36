#pragma once
// What `run` and `slurm` share: the training program, its arguments for one
// fold x model, and the model directory hygiene around a run.

#include <string>
#include <vector>

#include "Experiment.h"

namespace tarnel {

// --train-exe if given; else the tarnelTrain beside tarnelCV; else the one in
// PATH. Absolute path; throws tarnel::Error when none exists.
std::string findTrainProgram(const std::string& requested);

// tarnelTrain -d NAME -t T -f F -m M -tsval (args[0] is the program name).
std::vector<std::string> trainArguments(const Experiment& e, int fold, int model);

// The trainer appends to its logs and to `models` (and predicts with the first
// models listed), so a run must start from an empty model directory: removes
// every file and symbolic link in it (the link, never its target) except
// myOptions.
void clearModelDirectory(const std::string& path);

// The last n lines of a text file ("" when it cannot be read).
std::string lastLines(const std::string& path, int n);

}  // namespace tarnel
