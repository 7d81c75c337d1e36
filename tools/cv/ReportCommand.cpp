// tarnelCV report: errors, predictions and plots of a finished experiment.

#include <filesystem>
#include <fstream>
#include <iostream>

#include "Args.h"
#include "Commands.h"
#include "CvError.h"
#include "DirectoryLock.h"
#include "Experiment.h"
#include "InputChecksums.h"
#include "Plots.h"
#include "ReportExtras.h"
#include "Results.h"
#include "SpreadCalibration.h"
#include "Summary.h"
#include "AtomicWrite.h"

namespace fs = std::filesystem;

namespace {


}  // namespace

int reportCommand(int argc, char** argv) {
  const Args args(argc, argv,
                  {{"dir", 'C', true}, {"test", 't', true}, {"out", 'o', true}, {"label", 0, true},
                   {"no-plots", 0, false}, {"html", 0, false}});
  const Experiment e = readExperiment(args.text("dir", "."), args.text("test", ""));
  const DirectoryLock lock(e.at(e.testDir()));
  verifyInputs(e);
  const std::string outDir = args.text("out", e.at(e.testDir() + "/report"));
  const ReportExtras& extras = reportExtras();
  if (args.has("html") && !extras.html)
    throw CvError("--html needs the chemistry library (RDKit) to draw the molecules; this tarnelCV was built without it");
  std::error_code ec;
  fs::create_directories(outDir, ec);
  if (ec) throw CvError("cannot create " + outDir + ": " + ec.message());

  Summary s = summarize(readResults(e));
  if (extras.describe) extras.describe(e, s.rows);
  const std::string table = summaryTable(e, s) + spreadCalibrationText(spreadCalibration(s.rows, e.models), e.models);
  std::cout << table;
  tarnel::writeFileAtomically(outDir + "/summary.txt", table);
  tarnel::writeFileAtomically(outDir + "/metrics.csv", metricsCsv(s));
  tarnel::writeFileAtomically(outDir + "/predictions.csv", predictionsCsv(s));
  std::cout << "\nmetrics: " << outDir << "/metrics.csv\npredictions: " << outDir << "/predictions.csv\n";

  HtmlReportInput page;
  page.experiment = &e;
  page.summary = &s;
  page.outDir = outDir;
  page.label = args.text("label", "value");
  page.summaryText = table;
  if (!args.has("no-plots")) {
    PlotRequest request;
    request.outDir = fs::absolute(outDir, ec).lexically_normal().string();
    if (ec) throw CvError("cannot resolve " + outDir + ": " + ec.message());
    request.label = page.label;
    request.experiment = e.testDir() + ", " + std::to_string(e.folds) + "-fold CV x " + std::to_string(e.models) + " models";
    page.plots.push_back(drawParityPlot(request, s));
    std::cout << "parity plot: " << page.plots.back() << '\n' << std::flush;
    page.plots.push_back(
        drawLearningCurves(request, readEpochCurves(e, "logError"), readEpochCurves(e, "logValidationError")));
    std::cout << "learning curves: " << page.plots.back() << '\n';
  }
  if (args.has("html")) std::cout << "page: " << extras.html(page) << '\n';
  return 0;
}
