#pragma once
// `tarnel predict` on a file: reads the input in chunks (a CSV of SMILES, an SD
// file, a SMILES file or a data set file), converts each molecule as the model's
// manifest says, predicts each chunk with N threads and writes the output CSV:
// every input column, then prediction, spread and status, and, for a model
// with intervals, lower and upper. Memory does not grow
// with the input.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "InputRows.h"

namespace tarnel {

struct PredictFileRequest {
  std::string modelDir, input, output;  // output "-": standard output
  std::string format;     // "csv", "sdf", "smiles", "dataset"; "" = from the file name
  std::string smilesColumn;  // "" = the manifest's
  std::string logPColumn;    // "" = the manifest's (only for models trained with a logP column)
  char delimiter = 0;        // 0 = ',' (tab for .tsv)
  int threads = 1;
  int chunk = 2048;          // molecules per chunk
  bool perSeed = false;      // also a column per seed model (shortest exact decimals)
  double coverage = 0.9;     // of the lower and upper columns, for models with intervals
  // One shard of the input: its bytes [0, headEnd) (a CSV's header row), then
  // [rangeBegin, rangeEnd); its first molecule is the input's firstRow'th.
  bool ranged = false;
  std::uint64_t headEnd = 0, rangeBegin = 0, rangeEnd = 0;
  long firstRow = 0;
};

struct PredictFileSummary {
  long rows = 0, predicted = 0;
  // Per target whose calibration is too small for the coverage: why its lower
  // and upper cells are empty.
  std::vector<std::string> notes;
};

// Whether the output is "-", standard output; and the output as messages name it.
bool writesStandardOutput(const PredictFileRequest& request);
std::string outputName(const PredictFileRequest& request);

// The CSV field separator the request reads with: its own, else tab for .tsv, else ','.
char inputDelimiter(const PredictFileRequest& request);

// Throws Fatal when the model, the input or the output cannot be used; a bad row
// only gets its status. `progress` (when set) is called after each chunk with the
// rows done and the share of the input read (negative when not known).
PredictFileSummary predictFile(const PredictFileRequest& request,
                               const std::function<void(long rowsDone, double shareRead)>& progress = nullptr);

}  // namespace tarnel
