#pragma once
// Input files of new molecules, read row by row for a model: a CSV of SMILES
// (the converter's CSV reader, with its row checks), an SD file, a SMILES file
// (one SMILES and an optional name per line) or a data set file. Shared by
// prediction and explanation, so both read, accept and refuse the same rows.

#include <cstdint>
#include <istream>
#include <memory>
#include <string>
#include <vector>

#include "InputExamination.h"
#include "Model.h"
#include "MoleculeSource.h"

namespace tarnel {

// The format a file name suggests (whatever the case of its extension): sdf
// for .sdf/.sd/.mol, smiles for .smi/.smiles, dataset for .dat, else csv.
std::string formatOfPath(const std::string& path);

// One input row: the fields an output repeats, the molecule as read (converted
// later, perhaps in parallel) or as the model reads it, or why there is none.
struct InputRow {
  std::vector<std::string> fields;
  SourceRecord source;
  bool parsePending = false;  // source.smiles is still to be parsed (with the conversion, in parallel)
  bool converted = false;
  std::unique_ptr<Molecule> molecule;
  std::string status;
  // What the model cannot see in the parsed molecule, and its domain
  // fingerprint (kMorganWords words), when the conversion was asked for them.
  InputExamination examined;
  std::vector<std::uint64_t> fingerprint;
};

// What convertInputRows looks at before converting a row.
enum class InputExaminations { none, notes, withFingerprints };

class InputRows {
 public:
  virtual ~InputRows() = default;
  virtual std::vector<std::string> header() const = 0;
  // False at the end of the input.
  virtual bool next(InputRow& row) = 0;
};

struct InputRequest {
  std::string path;
  std::string format;        // "" = from the file name
  std::string smilesColumn;  // "" = the manifest's
  std::string logPColumn;    // "" = the manifest's (only for models trained with a logP column)
  std::string idColumn;      // CSV: the column naming each molecule ("" = none)
  char delimiter = 0;        // 0 = ',' (tab for .tsv); the output's delimiter afterwards
};

// Rows of `in` for `model`; throws Fatal when the model cannot take input of
// this form (logP source, data set models) or the header lacks a named column.
std::unique_ptr<InputRows> openInputRows(const Model& model, std::istream& in, InputRequest& request);

// Converts rows [0, n) that are not converted yet on `threads` threads, as the
// model says. With `keepStructures` each row keeps its RDKit molecule (atoms in
// the record's order), else it is released.
void convertInputRows(const Model& model, std::vector<InputRow>& rows, std::size_t n, int threads,
                      bool keepStructures = false, InputExaminations examine = InputExaminations::none);

}  // namespace tarnel
