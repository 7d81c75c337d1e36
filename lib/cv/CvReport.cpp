#include "CvReport.h"

#include <filesystem>
#include <ostream>

#include "AtomicWrite.h"
#include "EndpointPredictions.h"
#include "Error.h"
#include "Plots.h"
#include "ReportExtras.h"
#include "IntervalCoverage.h"
#include "SimilarityBins.h"
#include "SpreadCalibration.h"
#include "Summary.h"
#include "TextHelpers.h"

namespace tarnel {

namespace fs = std::filesystem;

namespace {

std::string notesText(const std::vector<std::string>& notes) {
  std::string t = notes.empty() ? "" : "\nNotes:\n";
  for (const std::string& note : notes) t += "  " + note + "\n";
  return t;
}

std::string experimentText(const Experiment& e) {
  return e.testDir() + ", " + std::to_string(e.folds) + "-fold CV x " + counted(e.models, "model");
}

PlotRequest plotRequest(const ReportRequest& request, const Experiment& e) {
  PlotRequest plot;
  std::error_code ec;
  plot.outDir = fs::absolute(request.outDir, ec).lexically_normal().string();
  if (ec) throw tarnel::Error("cannot resolve " + request.outDir + ": " + ec.message());
  plot.label = request.label;
  plot.experiment = experimentText(e);
  return plot;
}

// The report of several targets or of a classification target.
void writeEndpointReport(const Experiment& e, const std::vector<FoldResults>& folds, const ReportRequest& request,
                         const std::vector<ReportTarget>& targets, const std::vector<EndpointSummary>& endpoints,
                         std::ostream& out) {
  const ReportExtras& extras = reportExtras();
  std::vector<EndpointRow> rows = endpointRows(folds, targets.size());
  if (extras.describe) {
    std::vector<PredictionRow> described;
    for (const EndpointRow& r : rows) described.push_back({r.index, r.fold, 0, 0, 0, "", ""});
    extras.describe(e, described);
    for (std::size_t i = 0; i < rows.size(); ++i) {
      rows[i].label = described[i].label;
      rows[i].smiles = described[i].smiles;
    }
  }
  const std::string table = "Cross-validation of " + e.testDir() + " (data/" + e.data + "): " + std::to_string(e.folds) +
                            " folds (" + request.split + ") x " + counted(e.models, "model") + ", " +
                            std::to_string(rows.size()) + " test molecules, " + std::to_string(targets.size()) +
                            (targets.size() == 1 ? " target\n" : " targets\n") + endpointsText(endpoints) +
                            notesText(request.notes);
  out << table;
  tarnel::writeFileAtomically(request.outDir + "/summary.txt", table);
  tarnel::writeFileAtomically(request.outDir + "/predictions.csv", endpointPredictionsCsv(rows, targets));
  std::vector<std::string> regression, classification;
  bool similarity = false, calibrated = false;
  for (const EndpointSummary& s : endpoints) {
    (s.target.classification ? classification : regression).push_back(s.target.name);
    similarity = similarity || !s.bySimilarity.empty();
  }
  if (!classification.empty()) tarnel::writeFileAtomically(request.outDir + "/reliability.csv", reliabilityCsv(endpoints));
  if (similarity) tarnel::writeFileAtomically(request.outDir + "/score_by_similarity.csv", endpointSimilarityCsv(endpoints));
  out << "\npredictions: " << request.outDir << "/predictions.csv\nsummary: " << request.outDir << "/summary.json\n";

  HtmlReportInput page;
  page.experiment = &e;
  page.outDir = request.outDir;
  page.label = request.label;
  page.summaryText = table;
  page.endpoints = &endpoints;
  page.rows = &rows;
  if (request.plots) {
    PlotRequest plot = plotRequest(request, e);
    // The trainer logs the first target's error per epoch: its log loss for classes.
    plot.curveLabel = (targets[0].classification ? "Log loss of " : "RMSE of ") + targets[0].name;
    page.plots.push_back(drawLearningCurves(plot, request.trainingCurves, request.validationCurves));
    plot.curveLabel.clear();
    out << "learning curves: " << page.plots.back() << '\n';
    for (std::size_t t = 0; t < endpoints.size(); ++t) {
      if (!endpoints[t].target.classification) continue;
      calibrated = !endpoints[t].calibratedReliability.empty();
      page.plots.push_back(drawReliability(plot, endpoints[t].target.name, static_cast<int>(t), calibrated));
      out << "reliability of " << endpoints[t].target.name << ": " << page.plots.back() << '\n';
    }
    if (similarity) {
      page.plots.push_back(drawScoreBySimilarity(plot, regression, classification));
      out << "score by similarity: " << page.plots.back() << '\n';
    }
  }
  if (request.html) out << "page: " << extras.html(page) << '\n';
}

}  // namespace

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

  const std::vector<ReportTarget> targets =
      request.targets.empty() ? std::vector<ReportTarget>{{request.label, false}} : request.targets;
  const std::vector<EndpointSummary> endpoints = summarizeEndpoints(folds, targets);
  tarnel::writeFileAtomically(request.outDir + "/summary.json", summaryJson(request.split, e.folds, e.models, endpoints));
  if (!folds[0].targets.empty()) return writeEndpointReport(e, folds, request, targets, endpoints, out);

  Summary s = summarize(folds);
  const std::vector<SimilarityBin> bins = similarityBins(s.rows);
  if (extras.describe) extras.describe(e, s.rows);
  const std::string table = summaryTable(e, s) + endpointsText(endpoints) + spreadCalibrationText(spreadCalibration(s.rows, e.models), e.models) +
                            intervalCoverageText(intervalCoverage(s.rows), request.coverage) +
                            similarityBinsText(bins) + notesText(request.notes);
  out << table;
  tarnel::writeFileAtomically(request.outDir + "/summary.txt", table);
  tarnel::writeFileAtomically(request.outDir + "/metrics.csv", metricsCsv(s));
  tarnel::writeFileAtomically(request.outDir + "/predictions.csv", predictionsCsv(s));
  if (!bins.empty()) tarnel::writeFileAtomically(request.outDir + "/error_by_similarity.csv", similarityBinsCsv(bins));
  out << "\nmetrics: " << request.outDir << "/metrics.csv\npredictions: " << request.outDir << "/predictions.csv\n";

  HtmlReportInput page;
  page.experiment = &e;
  page.summary = &s;
  page.outDir = request.outDir;
  page.label = request.label;
  page.summaryText = table;
  if (request.plots) {
    const PlotRequest plot = plotRequest(request, e);
    page.plots.push_back(drawParityPlot(plot, s));
    out << "parity plot: " << page.plots.back() << '\n' << std::flush;
    page.plots.push_back(drawLearningCurves(plot, request.trainingCurves, request.validationCurves));
    out << "learning curves: " << page.plots.back() << '\n';
    if (!bins.empty()) {
      page.plots.push_back(drawErrorBySimilarity(plot));
      out << "error by similarity: " << page.plots.back() << '\n';
    }
  }
  if (request.html) out << "page: " << extras.html(page) << '\n';
}

}  // namespace tarnel
