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
#include "Results.h"
#include "Summary.h"

namespace fs = std::filesystem;

namespace {

void writeFile(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::trunc);
  out << text;
  out.close();
  if (!out) throw CvError("cannot write " + path);
}

}  // namespace

int reportCommand(int argc, char** argv) {
  const Args args(argc, argv,
                  {{"dir", 'C', true}, {"test", 't', true}, {"out", 'o', true}, {"label", 0, true},
                   {"no-plots", 0, false}});
  const Experiment e = readExperiment(args.text("dir", "."), args.text("test", ""));
  const DirectoryLock lock(e.at(e.testDir()));
  verifyInputs(e);
  const std::string outDir = args.text("out", e.at(e.testDir() + "/report"));
  std::error_code ec;
  fs::create_directories(outDir, ec);
  if (ec) throw CvError("cannot create " + outDir + ": " + ec.message());

  const Summary s = summarize(readResults(e));
  const std::string table = summaryTable(e, s);
  std::cout << table;
  writeFile(outDir + "/summary.txt", table);
  writeFile(outDir + "/metrics.csv", metricsCsv(s));
  writeFile(outDir + "/predictions.csv", predictionsCsv(s));
  std::cout << "\nmetrics: " << outDir << "/metrics.csv\npredictions: " << outDir << "/predictions.csv\n";
  if (args.has("no-plots")) return 0;

  PlotRequest request;
  request.outDir = fs::absolute(outDir, ec).lexically_normal().string();
  if (ec) throw CvError("cannot resolve " + outDir + ": " + ec.message());
  request.label = args.text("label", "value");
  request.experiment = e.testDir() + ", " + std::to_string(e.folds) + "-fold CV x " + std::to_string(e.models) + " models";
  std::cout << "parity plot: " << drawParityPlot(request, s) << '\n' << std::flush;
  std::cout << "learning curves: "
            << drawLearningCurves(request, readEpochCurves(e, "logError"), readEpochCurves(e, "logValidationError"))
            << '\n';
  return 0;
}
