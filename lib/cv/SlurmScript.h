#pragma once
// The SLURM batch script of an experiment: one array task per fold x model,
// each running the trainer as `run` does.

#include <string>

#include "Experiment.h"

namespace tarnel {

struct SlurmSettings {
  std::string trainProgram;  // absolute path, visible from the compute nodes
  std::string partition;     // "" = the cluster's default
  std::string timeLimit;     // "" = the partition's default
  int maxRunning = 0;        // 0 = no limit on tasks running at once
  bool force = false;        // rerun tasks whose flag exists
};

// e.dir must be absolute: tasks start in it wherever SLURM runs them.
std::string slurmScriptText(const Experiment& e, const SlurmSettings& settings);

// Throws tarnel::Error naming `what` when the value cannot stand in an #SBATCH line.
void checkDirectiveValue(const std::string& value, const std::string& what);

// The text in single quotes, safe as one shell word.
std::string shellQuote(const std::string& text);

}  // namespace tarnel
