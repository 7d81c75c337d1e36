#pragma once
// Molecules from a table of SMILES: the header row names the columns; each
// later row is one molecule.

#include <istream>
#include <string>
#include <vector>

#include "CsvReader.h"
#include "MoleculeSource.h"
#include "RdkitLog.h"

namespace tarnel {

struct CsvColumns {
  std::string smiles, target, logP, id;  // header names; empty = not used
  std::vector<std::string> moreTargets;  // second and later target columns
  // Said after the refusal of a missing SMILES column: where its name came from
  // when the caller did not give it.
  std::string smilesHint;
};

class CsvSource : public MoleculeSource {
 public:
  // Reads the header row; throws Fatal when a named column is not in it or
  // is in it twice.
  CsvSource(std::istream& in, const std::string& path, const CsvColumns& columns, char delimiter);
  bool next(SourceRecord& record) override;
  // The header's fields, and the fields of the row the last next() read.
  const std::vector<std::string>& header() const { return header_; }
  const std::vector<std::string>& fields() const { return fields_; }
  // Leaves record.mol null and record.smiles set, for the caller to parse
  // (several rows at once, with parseSmilesQuietly).
  void deferParsing() { deferParsing_ = true; }

 private:
  CsvReader reader_;
  RdkitLogCapture log_;
  int smilesColumn_ = -1, targetColumn_ = -1, logPColumn_ = -1, idColumn_ = -1;
  std::vector<int> moreTargetColumns_;
  std::size_t fieldsNeeded_ = 0, headerFields_ = 0;
  long row_ = 0;
  bool done_ = false, deferParsing_ = false;
  std::vector<std::string> header_, fields_;
};

// The position of column `name` in a header row (-1 for an empty name);
// throws Fatal naming `path` when the header lacks it or names it twice.
// `hint` (when not empty) follows the refusal of a missing column.
int findColumn(const std::vector<std::string>& header, const std::string& name, const std::string& path,
               const std::string& hint = "");

// Parses one SMILES without sanitising it (that comes later, where its failure
// gives a reason). Null, with the reason in `error`, when it cannot be parsed.
std::unique_ptr<RDKit::RWMol> parseSmiles(const std::string& smiles, RdkitLogCapture& log, std::string& error);
// The same without a log capture, for threads parsing at once while the logs are
// paused: a refusal whose reason only the log has sets `needsLog` (and no
// error); parseSmiles with a capture then gives the full reason.
std::unique_ptr<RDKit::RWMol> parseSmilesQuietly(const std::string& smiles, std::string& error, bool& needsLog);

}  // namespace tarnel
