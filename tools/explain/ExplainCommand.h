#pragma once
// The command line of tarnelExplain: which seed models explain which
// molecules, and where the files go.

#include <string>
#include <vector>

#include "ExplanationFiles.h"
#include "MoleculeToRecord.h"
#include "SmilesInput.h"

struct ExplainArgs {
  std::string modelDir, input, outDir;
  int fold = 0;
  std::vector<int> models = {0};
  SmilesColumns columns;
  RecordSettings record;
  ExplanationOptions files;
  bool help = false;
};

extern const char* const kExplainUsage;

// Throws Fatal with the usage text on a bad command line.
ExplainArgs parseExplainArgs(int argc, char** argv);

// Reads, explains and writes as args say; the summary line goes to report.
// Returns the exit status.
int runExplain(const ExplainArgs& args, std::ostream& report);
