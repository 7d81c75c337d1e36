/*
 * Turns the results of all folds into a report: it checks the request, summarises the folds,
 * writes the text and CSV files, then draws the plots and the page if asked. Both refusals come
 * before the output directory is created, so they leave nothing on disk. One Summary feeds the
 * table, the CSV files, the plots and the page. Steps that may be absent from a build go through
 * the hooks of reportExtras(), which are tested before use.
 */
#include "CvReport.h"

#include <filesystem>
#include <ostream>

#include "AtomicWrite.h"
#include "Error.h"
#include "Plots.h"
#include "ReportExtras.h"
#include "SpreadCalibration.h"
#include "Summary.h"

namespace tarnel {

namespace fs = std::filesystem;

void writeReport(const Experiment& e, const std::vector<FoldResults>& folds, const ReportRequest& request,
                 std::ostream& out) {
  const ReportExtras& extras = reportExtras();
  if (request.html && !extras.html)
    throw tarnel::Error("--html needs the chemistry library (RDKit) to draw the molecules; this program was built without it");
  std::size_t tested = 0;
  for (const FoldResults& fold : folds) tested += fold.testIndices.size();
  // A table of nan would read as a result.
  if (tested == 0) throw tarnel::Error("no test molecule of any fold has a prediction: there is nothing to report");
  std::error_code ec;
  fs::create_directories(request.outDir, ec);
  if (ec) throw tarnel::Error("cannot create " + request.outDir + ": " + ec.message());

  Summary s = summarize(folds);
  // Runs before the table and CSV files are made, so that whatever it changes in the rows reaches
  // them.
  if (extras.describe) extras.describe(e, s.rows);
  const std::string table = summaryTable(e, s) + spreadCalibrationText(spreadCalibration(s.rows, e.models), e.models);
  out << table;
  tarnel::writeFileAtomically(request.outDir + "/summary.txt", table);
  tarnel::writeFileAtomically(request.outDir + "/metrics.csv", metricsCsv(s));
  tarnel::writeFileAtomically(request.outDir + "/predictions.csv", predictionsCsv(s));
  out << "\nmetrics: " << request.outDir << "/metrics.csv\npredictions: " << request.outDir << "/predictions.csv\n";

  // The page only points at e and s, so it must not outlive this call.
  HtmlReportInput page;
  page.experiment = &e;
  page.summary = &s;
  page.outDir = request.outDir;
  page.label = request.label;
  page.summaryText = table;
  if (request.plots) {
    PlotRequest plot;
    // Absolute and normalised: "out/../rep" under /w becomes /w/rep.
    plot.outDir = fs::absolute(request.outDir, ec).lexically_normal().string();
    if (ec) throw tarnel::Error("cannot resolve " + request.outDir + ": " + ec.message());
    plot.label = page.label;
    plot.experiment = e.testDir() + ", " + std::to_string(e.folds) + "-fold CV x " + std::to_string(e.models) + " models";
    page.plots.push_back(drawParityPlot(plot, s));
    // Flushed so that this path shows while the learning curves are still being drawn.
    out << "parity plot: " << page.plots.back() << '\n' << std::flush;
    page.plots.push_back(drawLearningCurves(plot, request.trainingCurves, request.validationCurves));
    out << "learning curves: " << page.plots.back() << '\n';
  }
  if (request.html) out << "page: " << extras.html(page) << '\n';
}

}  // namespace tarnel
