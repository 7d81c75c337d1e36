#include "MoleculeInputs.h"

#include <cmath>
#include <sstream>

#include "Console.h"
#include "Converter.h"
#include "CsvSource.h"
#include "General.h"
#include "LineSink.h"
#include "MoleculeRecords.h"
#include "TextHelpers.h"
#include "RdkitLog.h"
#include "RecordWriter.h"
#include "SdSource.h"

namespace tarnel {


namespace {

// A value as a CSV field would hold it; NaN and infinities as no value, which
// the converter refuses with its own reason.
std::string numberField(double value) { return std::isfinite(value) ? shortestDecimal(value) : ""; }

void checkLengths(std::size_t molecules, std::size_t values, const char* what) {
  if (values != molecules)
    fatal(std::to_string(molecules) + " molecules but " + std::to_string(values) + " " + what + "\n");
}

}  // namespace

TrainingTable trainingTable(const std::vector<MoleculeText>& molecules, const std::vector<std::vector<double>>& targets,
                            const std::vector<std::string>& names, const std::vector<double>& logP,
                            const RecordSettings& settings, bool classification) {
  if (targets.empty()) fatal("at least one target is needed\n");
  if (names.size() != targets.size()) fatal("one name per target is needed\n");
  for (const std::vector<double>& column : targets) checkLengths(molecules.size(), column.size(), "targets");
  if (!logP.empty()) checkLengths(molecules.size(), logP.size(), "logP values");
  TrainingTable table;
  if (targets.size() > 1) table.targetNames = names;
  table.classification = classification;
  RdkitLogCapture log;
  for (std::size_t i = 0; i < molecules.size(); ++i) {
    SourceRecord source = sourceOfText(molecules[i], static_cast<long>(i), log);
    source.target = numberField(targets[0][i]);
    for (std::size_t k = 1; k < targets.size(); ++k) source.moreTargets.push_back(numberField(targets[k][i]));
    if (!logP.empty()) source.logP = numberField(logP[i]);
    appendTrainingRow(table, source, settings);
  }
  return table;
}

}  // namespace tarnel
