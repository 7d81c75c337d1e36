#pragma once
// The report of a cross-validation experiment from its results in memory:
// summary.txt, summary.json, metrics.csv, predictions.csv, the plots and the
// HTML page. With several targets or a classification target the report is
// per target: summary.txt's table, summary.json, a wide predictions.csv,
// reliability.csv and a reliability plot per classification target, and the
// score per similarity bin.
// `tarnelCV report` reads the results from the runs' files; `tarnel cv` hands
// over its own predictions.

#include <iosfwd>
#include <string>
#include <vector>

#include "EndpointSummary.h"
#include "Experiment.h"
#include "Results.h"

namespace tarnel {

struct ReportRequest {
  std::string outDir;       // created when absent
  std::string label = "value";  // the measured quantity, for the plots' axes
  bool plots = true;
  bool html = false;        // refused where this build cannot draw molecules
  double coverage = 0.9;    // the coverage the folds' intervals (if any) were made for
  // The targets in the model's order; empty: one regression target named `label`.
  std::vector<ReportTarget> targets;
  std::string split = "random";  // how the test folds were chosen: random, scaffold or column
  // Per run, the RMSE of each epoch on the training and validation molecules
  // (the learning curves; empty runs are left out).
  std::vector<std::vector<double>> trainingCurves, validationCurves;
  // Lines the summary ends with (what the numbers above leave out, and why).
  std::vector<std::string> notes;
};

// Writes the report of `folds` into request.outDir and the summary table and
// the paths written to `out`. Throws tarnel::Error when no test molecule has a
// prediction, or a file cannot be written or drawn.
void writeReport(const Experiment& e, const std::vector<FoldResults>& folds, const ReportRequest& request,
                 std::ostream& out);

}  // namespace tarnel
