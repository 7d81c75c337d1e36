#pragma once
// The finished runs of an experiment as `report` reads them from the model
// directories.

#include <string>
#include <vector>

#include "Experiment.h"

namespace tarnel {

struct FoldResults {
  std::vector<int> testIndices;                // from the fold's test list, in its order
  std::vector<double> measured;                // per test molecule, from the data set
  std::vector<std::vector<double>> predicted;  // [model][test molecule], from logTP
};

// Every fold's test list, the data set's targets of its molecules, and every
// model's logTP ("prediction<TAB>target", one line per test molecule, in
// test-list order). Throws tarnel::Error naming the runs that have not finished, and
// any logTP that does not match its list or whose targets are not the data
// set's.
std::vector<FoldResults> readResults(const Experiment& e);
// The same for models firstModel .. firstModel + modelCount - 1 only.
std::vector<FoldResults> readResults(const Experiment& e, int firstModel, int modelCount);

// The first column (the RMSE) of each line of a per-epoch log (logError or
// logValidationError); throws tarnel::Error when it cannot be read.
std::vector<double> readEpochCurve(const std::string& path);
// The same of the per-epoch log `name` (logError or
// logValidationError) of every run that has one, [run][epoch].
std::vector<std::vector<double>> readEpochCurves(const Experiment& e, const std::string& name);

}  // namespace tarnel
