#include "CsvSource.h"

#include <GraphMol/SmilesParse/SmilesParse.h>

#include "General.h"
#include "Molecule.h"
#include "TextHelpers.h"
#include "SmilesAtomCount.h"
#include "ConversionLimit.h"

namespace tarnel {


int findColumn(const std::vector<std::string>& header, const std::string& name, const std::string& path,
               const std::string& hint) {
  if (name.empty()) return -1;
  int found = -1;
  for (std::size_t i = 0; i < header.size(); ++i) {
    if (trimmed(header[i]) != name) continue;
    // Either column could be the one meant: taking the first would be a guess.
    if (found >= 0)
      fatal(path + ": the header names column \"" + name + "\" twice (columns " + std::to_string(found + 1) +
            " and " + std::to_string(i + 1) + ")\n");
    found = static_cast<int>(i);
  }
  if (found >= 0) return found;
  std::string known;
  for (const std::string& h : header) known += (known.empty() ? "\"" : ", \"") + h + "\"";
  fatal(path + ": no column \"" + name + "\" in the header (columns: " + known + ")" + (hint.empty() ? "" : "; " + hint) +
        "\n");
}

namespace {

// Why a SMILES holding this character cannot be used as it stands: the
// parser would stop there and read a smaller molecule.
std::string badSmilesCharacter(const std::string& smiles) {
  for (std::size_t i = 0; i < smiles.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(smiles[i]);
    // Comparing as unsigned lets bytes from 0x80 up pass; as signed chars they would be negative
    // and count as control characters.
    if (c > ' ' && c != 0x7f) continue;
    const std::string what = c == ' ' ? "a blank" : c == '\t' ? "a tab" : c == 0 ? "a NUL character"
                                                                              : "a control character";
    std::string shown = smiles;
    // Control characters are masked so that the message stays on one line.
    for (char& ch : shown)
      if (static_cast<unsigned char>(ch) < ' ' || ch == '\x7f') ch = '?';
    return "SMILES \"" + shown + "\" holds " + what + " at character " + std::to_string(i + 1);
  }
  return "";
}

}  // namespace

// Has three outcomes: a molecule; null with the reason in error; or null with error empty and
// needsLog set, when RDKit wrote the reason only to its log.
std::unique_ptr<RDKit::RWMol> parseSmilesQuietly(const std::string& smiles, std::string& error, bool& needsLog) {
  needsLog = false;
  error = badSmilesCharacter(smiles);
  if (!error.empty()) return nullptr;
  // Counted on the text, so an oversized molecule is refused before RDKit builds it.
  const long atoms = smilesHeavyAtomCount(smiles);
  if (atoms > maxConvertedAtoms) {
    error = "at least " + std::to_string(atoms) + " atoms, more than " + conversionLimitText();
    return nullptr;
  }
  RDKit::SmilesParserParams params;
  // Without sanitizing, RDKit skips its valence and aromaticity checks, so a molecule returned
  // here may still fail them later.
  params.sanitize = false;
  std::unique_ptr<RDKit::RWMol> mol;
  try {
    mol.reset(RDKit::SmilesToMol(smiles, params));
  } catch (const std::exception& e) {
    error = std::string("cannot parse SMILES \"") + smiles + "\": " + e.what();
    return nullptr;
  }
  needsLog = !mol;
  return mol;
}

std::unique_ptr<RDKit::RWMol> parseSmiles(const std::string& smiles, RdkitLogCapture& log, std::string& error) {
  // Drops messages left from earlier molecules, so that firstMessage below belongs to this one.
  log.discard();
  bool needsLog = false;
  std::unique_ptr<RDKit::RWMol> mol = parseSmilesQuietly(smiles, error, needsLog);
  if (needsLog) {
    std::string why = log.firstMessage();
    const std::string prefix = "SMILES Parse Error: ";
    // The error has its own opening words, so RDKit's prefix would only repeat them.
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
  smilesColumn_ = findColumn(header.fields, columns.smiles, path, columns.smilesHint);
  targetColumn_ = findColumn(header.fields, columns.target, path);
  logPColumn_ = findColumn(header.fields, columns.logP, path);
  idColumn_ = findColumn(header.fields, columns.id, path);
  for (const std::string& name : columns.moreTargets) moreTargetColumns_.push_back(findColumn(header.fields, name, path));
  std::vector<int> used = {smilesColumn_, targetColumn_, logPColumn_, idColumn_};
  used.insert(used.end(), moreTargetColumns_.begin(), moreTargetColumns_.end());
  for (int c : used)
    if (c >= 0 && static_cast<std::size_t>(c) + 1 > fieldsNeeded_) fieldsNeeded_ = static_cast<std::size_t>(c) + 1;
  headerFields_ = header.fields.size();
}

bool CsvSource::next(SourceRecord& record) {
  if (done_) return false;
  CsvRow row;
  if (!reader_.readRow(row)) return false;
  fields_ = row.fields;
  // Starts afresh because moreTargets is appended to, and an old error or molecule would otherwise
  // carry over.
  record = SourceRecord();
  // Bad rows are numbered too, so a row's number does not depend on whether others failed.
  record.row = row_++;
  record.line = row.line;
  // Does no bounds check: the column must not be -1 and must lie within the row, which is why the
  // field count is tested before most uses.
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
    // A short row may still reach its id column, and the id helps to find the row.
    if (idColumn_ >= 0 && static_cast<std::size_t>(idColumn_) < row.fields.size()) record.id = field(idColumn_);
    return true;
  }
  if (idColumn_ >= 0) record.id = field(idColumn_);
  if (row.fields.size() > headerFields_) {
    // An unquoted delimiter inside a field (a decimal comma, say) shifts every later field.
    record.error = "row has " + std::to_string(row.fields.size()) + " fields, the header " +
                   std::to_string(headerFields_) + " (a delimiter inside an unquoted field?)";
    return true;
  }
  if (targetColumn_ >= 0) record.target = field(targetColumn_);
  for (int c : moreTargetColumns_) record.moreTargets.push_back(field(c));
  if (logPColumn_ >= 0) record.logP = field(logPColumn_);
  const std::string smiles = field(smilesColumn_);
  if (smiles.empty()) {
    record.error = "empty SMILES";
    return true;
  }
  record.smiles = smiles;
  // When parsing is deferred, an empty error says only that the fields were read, not that the
  // SMILES is valid.
  if (!deferParsing_) record.mol = parseSmiles(smiles, log_, record.error);
  return true;
}

}  // namespace tarnel
