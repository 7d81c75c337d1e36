#pragma once
// The finished runs of an experiment as `report` reads them from the model
// directories.

#include <string>
#include <vector>

#include "Experiment.h"

namespace tarnel {

// A target as the report names it.
struct ReportTarget {
  std::string name = "value";
  bool classification = false;
};

// One target's results for a fold's test molecules.
struct TargetFold {
  std::vector<double> measured;                // per test molecule: its label, NaN where it has none
  std::vector<std::vector<double>> predicted;  // [model][test molecule]; classification: probability of class 1
  // Regression with calibrated intervals: per test molecule, else empty.
  std::vector<double> lower, upper;
  // Classification: per test molecule the ensemble's probability calibrated
  // on the fold's validation molecules, else empty; and, when `predicted` is
  // already calibrated (a model that calibrates its probabilities), the
  // ensemble's probability as it was before, else empty.
  std::vector<double> calibrated, uncalibrated;
};

struct FoldResults {
  std::vector<int> testIndices;                // from the fold's test list, in its order
  std::vector<double> measured;                // per test molecule, from the data set
  std::vector<std::vector<double>> predicted;  // [model][test molecule], from logTP
  // Per test molecule, when the fold's model has calibrated intervals (else
  // empty): the interval's bounds, and those of the constant-width one.
  std::vector<double> lower, upper, constantLower, constantUpper;
  // Per test molecule, when the fold's model has a domain (else empty): the
  // largest similarity to its training molecules (NaN where not known), and
  // 1 where it is out of the domain, else 0.
  std::vector<double> similarity;
  std::vector<int> outOfDomain;
  // With several targets or a classification target: each target's results,
  // in the model's order, per molecule of testIndices (measured, predicted
  // and the intervals above are then empty). Empty for one regression target.
  std::vector<TargetFold> targets;
};

// The experiment's targets: the data set's names ("value" for one without a
// header) and the task its options give.
std::vector<ReportTarget> experimentTargets(const Experiment& e);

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
