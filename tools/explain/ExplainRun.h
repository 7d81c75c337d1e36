#pragma once
// One explanation run: molecules of a CSV of SMILES (or a SMILES file)
// converted as the models' were, explained by a list of seed models, written
// as ExplanationFiles says. Shared by tarnelExplain and `tarnel explain`.

#include <iosfwd>
#include <string>
#include <vector>

#include "ExplanationFiles.h"
#include "MoleculeToRecord.h"
#include "SeedExplainer.h"
#include "SmilesInput.h"

struct ExplainRequest {
  std::vector<SeedModelPaths> seeds;
  std::string input, outDir;
  SmilesColumns columns;
  RecordSettings record;
  ExplanationOptions files;
};

struct ExplainSummary {
  long rows = 0, explained = 0;
};

// Throws Fatal when the input, a model or an output file cannot be used; a
// molecule that cannot be explained only gets its status. The models' own
// text goes to OUTDIR/explain.log.
ExplainSummary explainFile(const ExplainRequest& request);

// The command line of tarnelExplain (the prediction program's run layout).
struct ExplainArgs {
  ExplainRequest request;
  bool help = false;
};

extern const char* const kExplainUsage;

// Throws Fatal with the usage text on a bad command line.
ExplainArgs parseExplainArgs(int argc, char** argv);
