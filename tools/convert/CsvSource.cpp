/*
 * Reads SMILES rows from a CSV stream and turns each into a SourceRecord. The constructor resolves
 * column names to indices once, and next() uses them for each row. A row that cannot be used still
 * comes back with true and a reason in record.error, so the caller can report it and go on; false
 * means the input is finished.
 */
#include "CsvSource.h"

#include <GraphMol/SmilesParse/SmilesParse.h>

#include "General.h"
#include "NumberText.h"

namespace {

int findColumn(const std::vector<std::string>& header, const std::string& name,
               const std::string& path) {
  // An unnamed column is not used, and -1 marks that for the constructor and next().
  if (name.empty()) return -1;
  // Header cells are trimmed but case counts: " smiles " matches "smiles", "SMILES" does not.
  for (std::size_t i = 0; i < header.size(); ++i)
    if (trimmed(header[i]) == name) return static_cast<int>(i);
  std::string known;
  for (const std::string& h : header) known += (known.empty() ? "\"" : ", \"") + h + "\"";
  fatal(path + ": no column \"" + name + "\" in the header (columns: " + known + ")\n");
}

}  // namespace

std::unique_ptr<RDKit::RWMol> parseSmiles(const std::string& smiles, RdkitLogCapture& log, std::string& error) {
  // Clearing first ensures that a message found after a null result belongs to this SMILES and not
  // to an earlier one.
  log.clear();
  RDKit::SmilesParserParams params;
  params.sanitize = false;
  std::unique_ptr<RDKit::RWMol> mol;
  try {
    mol.reset(RDKit::SmilesToMol(smiles, params));
  } catch (const std::exception& e) {
    error = std::string("cannot parse SMILES \"") + smiles + "\": " + e.what();
    return nullptr;
  }
  if (!mol) {
    std::string why = log.firstMessage();
    const std::string prefix = "SMILES Parse Error: ";
    // The error text already says that parsing failed, so the log's own prefix is dropped.
    if (why.compare(0, prefix.size(), prefix) == 0) why.erase(0, prefix.size());
    error = "cannot parse SMILES \"" + smiles + "\"" + (why.empty() ? "" : " (" + why + ")");
  }
  return mol;
}

CsvSource::CsvSource(std::istream& in, const std::string& path, const CsvColumns& columns,
                     char delimiter)
    : reader_(in, delimiter) {
  CsvRow header;
  if (!reader_.readRow(header) || header.unterminated)
    fatal(path + ": no header row with column names\n");
  header_ = header.fields;
  smilesColumn_ = findColumn(header.fields, columns.smiles, path);
  targetColumn_ = findColumn(header.fields, columns.target, path);
  logPColumn_ = findColumn(header.fields, columns.logP, path);
  idColumn_ = findColumn(header.fields, columns.id, path);
  // The highest used index plus one: SMILES in column 0 and the target in column 3 need 4 fields.
  // Rows missing only unused trailing columns are thus accepted.
  for (int c : {smilesColumn_, targetColumn_, logPColumn_, idColumn_})
    if (c >= 0 && static_cast<std::size_t>(c) + 1 > fieldsNeeded_) fieldsNeeded_ = static_cast<std::size_t>(c) + 1;
}

bool CsvSource::next(SourceRecord& record) {
  if (done_) return false;
  CsvRow row;
  if (!reader_.readRow(row)) return false;
  fields_ = row.fields;
  record = SourceRecord();
  // Refused rows are numbered too, so later rows keep their place in the input.
  record.row = row_++;
  record.line = row.line;
  // Does no range check of its own, so it may be called only once the row is known to reach that
  // column.
  const auto field = [&row](int column) { return trimmed(row.fields[static_cast<std::size_t>(column)]); };
  if (row.unterminated) {
    // The rest of the input is inside the open quote: nothing after it is a row.
    done_ = true;
    record.error = "quoted field not closed before the end of the input";
    return true;
  }
  if (row.fields.size() < fieldsNeeded_) {
    record.error = "row has " + std::to_string(row.fields.size()) + " fields, expected at least " +
                   std::to_string(fieldsNeeded_);
    // The id is kept if the short row has it, so that the skip message can name the molecule.
    if (idColumn_ >= 0 && static_cast<std::size_t>(idColumn_) < row.fields.size()) record.id = field(idColumn_);
    return true;
  }
  if (idColumn_ >= 0) record.id = field(idColumn_);
  // Left unset without a target column, which convertRecord writes as 0; an empty cell is set but
  // empty and gets the row skipped.
  if (targetColumn_ >= 0) record.target = field(targetColumn_);
  if (logPColumn_ >= 0) record.logP = field(logPColumn_);
  const std::string smiles = field(smilesColumn_);
  if (smiles.empty()) {
    record.error = "empty SMILES";
    return true;
  }
  record.mol = parseSmiles(smiles, log_, record.error);
  return true;
}
