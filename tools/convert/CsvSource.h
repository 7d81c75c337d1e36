#pragma once
// Molecules from a table of SMILES: the header row names the columns; each
// later row is one molecule.

#include <istream>
#include <string>
#include <vector>

#include "CsvReader.h"
#include "MoleculeSource.h"
#include "RdkitLog.h"

struct CsvColumns {
  std::string smiles, target, logP, id;  // header names; empty = not used
};

class CsvSource : public MoleculeSource {
 public:
  // Reads the header row; throws Fatal when a named column is not in it or
  // is in it twice.
  CsvSource(std::istream& in, const std::string& path, const CsvColumns& columns, char delimiter);
  bool next(SourceRecord& record) override;

 private:
  CsvReader reader_;
  RdkitLogCapture log_;
  int smilesColumn_ = -1, targetColumn_ = -1, logPColumn_ = -1, idColumn_ = -1;
  std::size_t fieldsNeeded_ = 0, headerFields_ = 0;
  long row_ = 0;
  bool done_ = false;
};
