/*
 * Builds a training table from SMILES, targets and optional logP held in memory. Each row becomes
 * a source record, as if read from a CSV, and goes through the converter, which returns an empty
 * string or the reason for refusing it.
 */
#include "SmilesTable.h"

#include <cmath>
#include <sstream>

#include "Converter.h"
#include "CsvSource.h"
#include "General.h"
#include "NumberText.h"
#include "RdkitLog.h"
#include "RecordWriter.h"

SmilesTable smilesTable(const std::vector<std::string>& smiles, const std::vector<double>& targets,
                        const std::vector<double>& logP, const RecordSettings& settings) {
  if (targets.size() != smiles.size() || (!logP.empty() && logP.size() != smiles.size()))
    fatal("smilesTable: " + std::to_string(smiles.size()) + " SMILES, " + std::to_string(targets.size()) +
          " targets and " + std::to_string(logP.size()) + " logP values\n");
  SmilesTable out;
  std::ostringstream records;
  RdkitLogCapture log;
  Record record;
  for (std::size_t i = 0; i < smiles.size(); ++i) {
    // The row as a CSV reader gives it: a trimmed field, numbers as text.
    SourceRecord source;
    source.row = static_cast<long>(i);
    source.line = source.row + 2;
    source.target = std::isfinite(targets[i]) ? shortestDecimal(targets[i]) : "";
    if (!logP.empty()) source.logP = std::isfinite(logP[i]) ? shortestDecimal(logP[i]) : "";
    const std::string text = trimmed(smiles[i]);
    // The first reason found is the one reported: a row with both a NaN target and an empty SMILES
    // is refused for its target.
    if (!std::isfinite(targets[i]))
      source.error = "target is not a finite number";
    else if (!logP.empty() && !std::isfinite(logP[i]))
      source.error = "logP is not a finite number";
    else if (text.empty())
      source.error = "empty SMILES";
    else
      source.mol = parseSmiles(text, log, source.error);
    ++out.table.read;
    const std::string why = convertRecord(source, settings, record);
    // A refused row adds its reason but no record, so statuses stay in step with the input while
    // the table holds only converted rows.
    if (!why.empty()) {
      ++out.table.skipped;
      out.statuses.push_back(why);
      continue;
    }
    writeRecord(records, record);
    ++out.table.molecules;
    out.statuses.emplace_back("ok");
  }
  out.table.dataSetText = std::to_string(out.table.molecules) + "\n" + records.str();
  return out;
}
