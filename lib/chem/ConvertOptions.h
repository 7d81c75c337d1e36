#pragma once
// Command line of tarnelConvert.

#include <string>
#include <vector>

#include "MoleculeToRecord.h"

namespace tarnel {

struct ConvertOptions {
  enum class Format { csv, sdf };
  std::string input, output, index;  // index: defaults to output + ".ids"
  Format format = Format::csv;
  char delimiter = ',';
  std::string smilesCol = "smiles", targetCol, logPCol, idCol;  // CSV columns
  // The second and later --target-col, in the order given: a data set of
  // several targets (targetCol is the first).
  std::vector<std::string> moreTargetCols;
  std::vector<std::string> moreTargetProps;  // the same for SD data items (targetProp is the first)
  std::string targetProp, logPProp, idProp;                     // SD data items
  RecordSettings record;
  // Targets are classes: a row with a label other than 0 or 1 is skipped with its reason.
  bool classLabels = false;
  bool help = false;  // -h or --help: print the usage and do nothing else
};

extern const char* const kConvertUsage;

// Throws Fatal with the usage text on a bad command line.
ConvertOptions parseConvertOptions(int argc, char** argv);

}  // namespace tarnel
