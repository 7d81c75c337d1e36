#include "SmilesInput.h"

#include <fstream>
#include <sstream>

#include <GraphMol/SmilesParse/SmilesParse.h>

#include "CsvReader.h"
#include "General.h"
#include "NumberText.h"
#include "RdkitLog.h"
#include "Record.h"
#include "RecordWriter.h"

namespace {

int findColumn(const std::vector<std::string>& header, const std::string& name, const std::string& path) {
  if (name.empty()) return -1;
  for (std::size_t i = 0; i < header.size(); ++i)
    if (trimmed(header[i]) == name) return static_cast<int>(i);
  fatal(path + ": no column \"" + name + "\" in the header\n");
}

// The record name is one word of the data set.
std::string recordName(const std::string& label, long row) {
  if (label.empty()) return "mol" + std::to_string(row);
  std::string name = label;
  for (char& c : name)
    if (static_cast<unsigned char>(c) <= ' ' || c == '\x7f') c = '_';
  return name;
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
  double logP = 0;
  if (logPText != nullptr && !parseNumber(*logPText, logP)) {
    m.status = "logP \"" + *logPText + "\" is not a number";
    return m;
  }
  RdkitLogCapture log;
  RDKit::SmilesParserParams params;
  params.sanitize = false;
  try {
    m.drawn.reset(RDKit::SmilesToMol(smiles, params));
  } catch (const std::exception&) {
    m.drawn.reset();
  }
  if (!m.drawn) {
    m.status = "cannot parse SMILES";
    return m;
  }
  Record record;
  const std::string why = moleculeToRecord(*m.drawn, settings, logPText == nullptr, logP, record);
  if (!why.empty()) {
    m.status = why;
    m.drawn.reset();
    return m;
  }
  record.name = recordName(label, row);
  std::ostringstream value;
  value << logP;
  record.logP = logPText != nullptr ? trimmed(*logPText) : value.str();
  std::ostringstream text;
  writeRecord(text, record);
  std::istringstream in(text.str());
  try {
    m.molecule = std::make_unique<Molecule>(in, static_cast<int>(row), "SMILES row " + std::to_string(row));
  } catch (const Fatal& e) {
    m.status = std::string("the molecule reader refuses it: ") + e.message();
    while (!m.status.empty() && m.status.back() == '\n') m.status.pop_back();
    m.drawn.reset();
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
    const auto field = [&row](int c) {
      return c >= 0 && static_cast<std::size_t>(c) < row.fields.size() ? trimmed(row.fields[c]) : std::string();
    };
    const std::string logP = field(logPColumn);
    molecules.push_back(convertSmiles(r, field(idColumn), field(smilesColumn), logPColumn >= 0 ? &logP : nullptr,
                                      settings));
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
  for (long row = 0; std::getline(in, line);) {
    std::istringstream words(line);
    std::string smiles, name;
    if (!(words >> smiles)) continue;  // a blank line is no row
    std::getline(words, name);
    molecules.push_back(convertSmiles(row++, trimmed(name), smiles, nullptr, settings));
  }
  if (in.bad()) fatal("error while reading " + path + "\n");
  return molecules;
}
