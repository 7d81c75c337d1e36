#pragma once
// What `report` adds when the program is built with the chemistry library
// (RDKit): each molecule's label and SMILES for predictions.csv, and the HTML
// page with the worst-predicted molecules drawn. The program's main installs
// them; without them the columns stay empty and --html is refused.

#include <functional>
#include <string>
#include <vector>

#include "EndpointPredictions.h"
#include "Experiment.h"
#include "Summary.h"

namespace tarnel {

struct HtmlReportInput {
  const Experiment* experiment = nullptr;
  const Summary* summary = nullptr;
  std::string outDir, label;
  std::string summaryText;                    // the text table, as printed
  std::vector<std::string> plots;             // PNG files drawn (may be empty)
  int worst = 20;                             // worst-predicted molecules shown
  // With several targets or a classification target (summary then null):
  // each target's scores, and the test molecules with every target's columns.
  const std::vector<EndpointSummary>* endpoints = nullptr;
  const std::vector<EndpointRow>* rows = nullptr;
};

struct ReportExtras {
  // Fills label and smiles of every row from the experiment's data set.
  std::function<void(const Experiment&, std::vector<PredictionRow>&)> describe;
  // Writes the page; answers its path.
  std::function<std::string(const HtmlReportInput&)> html;
};

void installReportExtras(ReportExtras extras);
const ReportExtras& reportExtras();

}  // namespace tarnel
