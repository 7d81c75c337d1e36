// tarnelCV report: errors, predictions and plots of a finished experiment.

#include <iostream>

#include "Args.h"
#include "Commands.h"
#include "CvReport.h"
#include "DirectoryLock.h"
#include "Experiment.h"
#include "InputChecksums.h"
#include "Results.h"

namespace tarnel {


int reportCommand(int argc, char** argv) {
  const Args args(argc, argv,
                  {{"dir", 'C', true}, {"test", 't', true}, {"out", 'o', true}, {"label", 0, true},
                   {"no-plots", 0, false}, {"html", 0, false}});
  const Experiment e = readExperiment(args.text("dir", "."), args.text("test", ""));
  const DirectoryLock lock(e.at(e.testDir()));
  verifyInputs(e);
  ReportRequest request;
  request.outDir = args.text("out", e.at(e.testDir() + "/report"));
  request.label = args.text("label", "value");
  request.plots = !args.has("no-plots");
  request.html = args.has("html");
  request.targets = experimentTargets(e);
  const std::vector<FoldResults> folds = readResults(e);
  if (request.plots) {
    request.trainingCurves = readEpochCurves(e, "logError");
    request.validationCurves = readEpochCurves(e, "logValidationError");
  }
  writeReport(e, folds, request, std::cout);
  return 0;
}

}  // namespace tarnel
