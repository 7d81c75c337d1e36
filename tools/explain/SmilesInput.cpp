/*
 * Turns a SMILES file, or a CSV file with a SMILES column, into one InputMolecule per row, in
 * input order. The file name picks the reader, and both readers hand each row to convertSmiles,
 * which parses and converts it and leaves a failure in that row's status. Trouble with the file as
 * a whole, such as a path that cannot be opened or a missing column, goes to fatal instead.
 */
#include "SmilesInput.h"

#include <fstream>
#include <sstream>

#include "CsvReader.h"
#include "CsvSource.h"
#include "General.h"
#include "MoleculeRecords.h"
#include "TextHelpers.h"
#include "RdkitLog.h"

using namespace tarnel;

namespace {

// An empty name means the column is not wanted and gives -1. A name that was asked for has to be
// in the header; if it is there twice, the first one counts.
int findColumn(const std::vector<std::string>& header, const std::string& name, const std::string& path) {
  if (name.empty()) return -1;
  for (std::size_t i = 0; i < header.size(); ++i)
    if (trimmed(header[i]) == name) return static_cast<int>(i);
  fatal(path + ": no column \"" + name + "\" in the header\n");
}

}  // namespace

InputMolecule convertSmiles(long row, const std::string& label, const std::string& smiles,
                            const std::string* logPText, const RecordSettings& settings) {
  InputMolecule m;
  m.row = row;
  m.label = label;
  m.smiles = smiles;
  if (smiles.empty()) {
    m.status = "empty SMILES";
    return m;
  }
  RdkitLogCapture log;
  SourceRecord source;
  source.row = row;
  source.id = label;
  // Null means there is no logP column; an empty cell is still passed on as text, so the two cases
  // stay distinct.
  if (logPText != nullptr) source.logP = *logPText;
  source.mol = parseSmiles(smiles, log, source.error);
  // The conversion works on source.mol in place: afterwards its atoms are the record's.
  m.molecule = moleculeFromSource(source, settings, row, m.status);
  // The drawing molecule is handed over only after a successful conversion, so a failed one leaves
  // both pointers null.
  if (m.molecule) {
    m.status = "ok";
    m.drawn = std::move(source.mol);
  }
  return m;
}

std::vector<InputMolecule> readSmilesCsv(const std::string& path, const SmilesColumns& columns,
                                         const RecordSettings& settings) {
  std::ifstream in(path, std::ios::binary);
  if (!in) fatal("cannot open " + path + "\n");
  CsvReader reader(in, ',');
  CsvRow header;
  if (!reader.readRow(header)) fatal(path + ": no header row with column names\n");
  const int smilesColumn = findColumn(header.fields, columns.smiles, path);
  const int idColumn = findColumn(header.fields, columns.id, path);
  const int logPColumn = findColumn(header.fields, columns.logP, path);
  std::vector<InputMolecule> molecules;
  CsvRow row;
  for (long r = 0; reader.readRow(row); ++r) {
    // A column of -1 or a row too short for it reads as empty text: column 2 of a two-field row
    // gives "".
    const auto field = [&row](int c) {
      return c >= 0 && static_cast<std::size_t>(c) < row.fields.size() ? trimmed(row.fields[c]) : std::string();
    };
    const std::string logP = field(logPColumn);
    molecules.push_back(convertSmiles(r, field(idColumn), field(smilesColumn), logPColumn >= 0 ? &logP : nullptr,
                                      settings));
    // An open quote takes in all that follows it, so no further row can be read. The status
    // replaces that of the conversion, which may have succeeded: callers have to go by ok(), not
    // by the pointers.
    if (row.unterminated) {
      molecules.back().status = "quoted field not closed before the end of the input";
      break;
    }
  }
  return molecules;
}

std::vector<InputMolecule> readSmilesInput(const std::string& path, const SmilesColumns& columns,
                                           const RecordSettings& settings) {
  const auto endsWith = [&path](const std::string& tail) {
    return path.size() >= tail.size() && path.compare(path.size() - tail.size(), tail.size(), tail) == 0;
  };
  if (!endsWith(".smi") && !endsWith(".smiles")) return readSmilesCsv(path, columns, settings);
  std::ifstream in(path, std::ios::binary);
  if (!in) fatal("cannot open " + path + "\n");
  std::vector<InputMolecule> molecules;
  std::string line;
  // The number advances only for lines that hold a SMILES: "CCO", a blank line and "CCN" become
  // rows 0 and 1.
  for (long row = 0; std::getline(in, line);) {
    std::istringstream words(line);
    std::string smiles, name;
    if (!(words >> smiles)) continue;  // a blank line is no row
    // The name is the whole rest of the line, so "CCO ethyl alcohol" is labelled "ethyl alcohol".
    std::getline(words, name);
    molecules.push_back(convertSmiles(row++, trimmed(name), smiles, nullptr, settings));
  }
  // getline also stops on a read error, which would otherwise pass for the end of the file and
  // give a shortened result.
  if (in.bad()) fatal("error while reading " + path + "\n");
  return molecules;
}
