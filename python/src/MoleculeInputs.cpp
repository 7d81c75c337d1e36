/*
 * Turns molecules held in memory into the source records that the file readers would give, then
 * passes them to the converter. sourceRecord builds one record from a SMILES or a connection
 * table, and the callers add target and logP as field text. One path collects the rows into a
 * training table, the other makes a Molecule per row. Both report a status for a row that fails
 * and go on with the next.
 */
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

using namespace tarnel;

namespace {

// A value as a CSV field would hold it; NaN and infinities as no value, which
// the converter refuses with its own reason.
std::string numberField(double value) { return std::isfinite(value) ? shortestDecimal(value) : ""; }

// The molecule as the CSV or SD reader gives it, at position `row`.
SourceRecord sourceRecord(const MoleculeText& m, long row, RdkitLogCapture& log) {
  SourceRecord source;
  if (m.molBlock) {
    // The SD reader expects records closed by a $$$$ line, which a bare connection table lacks.
    std::istringstream in(m.text + "$$$$\n");
    SdSource reader(in, SdProperties{});
    reader.next(source);
  } else {
    const std::string smiles = trimmed(m.text);
    // A failure is only noted in the record here; the conversion that follows turns it into the
    // row's status.
    if (smiles.empty())
      source.error = "empty SMILES";
    else
      source.mol = parseSmiles(smiles, log, source.error);
    source.smiles = smiles;
  }
  source.row = row;
  source.line = row + 1;
  source.id.clear();  // records are named after their row, as in a CSV without an id column
  return source;
}

void checkLengths(std::size_t molecules, std::size_t values, const char* what) {
  if (values != molecules)
    fatal(std::to_string(molecules) + " molecules but " + std::to_string(values) + " " + what + "\n");
}

}  // namespace

TrainingTable trainingTable(const std::vector<MoleculeText>& molecules, const std::vector<double>& targets,
                            const std::vector<double>& logP, const RecordSettings& settings) {
  // Lengths are compared before the loop, since targets and logP are indexed by the molecule's
  // position.
  checkLengths(molecules.size(), targets.size(), "targets");
  if (!logP.empty()) checkLengths(molecules.size(), logP.size(), "logP values");
  TrainingTable table;
  RdkitLogCapture log;
  for (std::size_t i = 0; i < molecules.size(); ++i) {
    SourceRecord source = sourceRecord(molecules[i], static_cast<long>(i), log);
    source.target = numberField(targets[i]);
    if (!logP.empty()) source.logP = numberField(logP[i]);
    appendTrainingRow(table, source, settings);
  }
  return table;
}

std::vector<std::unique_ptr<Molecule>> predictionMolecules(const std::vector<MoleculeText>& molecules,
                                                           const std::vector<double>& logP,
                                                           const RecordSettings& settings,
                                                           std::vector<std::string>& statuses,
                                                           std::vector<std::string>* smiles) {
  if (!logP.empty()) checkLengths(molecules.size(), logP.size(), "logP values");
  // One slot per input, so a molecule that fails leaves a null and later ones keep their
  // positions.
  std::vector<std::unique_ptr<Molecule>> out(molecules.size());
  statuses.assign(molecules.size(), "ok");
  if (smiles != nullptr) smiles->assign(molecules.size(), "");
  // Declared before the redirect so that it is destroyed after it: the console must not point to a
  // stream that is gone.
  NullStream quiet;  // the data set reader's progress text
  const ConsoleRedirect redirect(quiet);
  RdkitLogCapture log;
  for (std::size_t i = 0; i < molecules.size(); ++i) {
    const long row = static_cast<long>(i);
    SourceRecord source = sourceRecord(molecules[i], row, log);
    if (!logP.empty()) source.logP = numberField(logP[i]);
    if (smiles != nullptr) (*smiles)[i] = source.smiles;
    out[i] = moleculeFromSource(source, settings, row, statuses[i]);
    // The call above was given this status to write to, so it is set again once a molecule has
    // come out.
    if (out[i]) statuses[i] = "ok";
  }
  return out;
}
