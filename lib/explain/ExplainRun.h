#pragma once
// One explanation run: molecules of an input file converted as the
// models' were, explained by a list of seed models, written
// as ExplanationFiles says. Shared by tarnelExplain and `tarnel explain`.

#include <iosfwd>
#include <string>
#include <vector>

#include "ExplanationFiles.h"
#include "MoleculeToRecord.h"
#include "Model.h"
#include "ExplainInput.h"

namespace tarnel {

struct ExplainRequest {
  // A model directory, or (with seeds) the prediction program's run layout,
  // whose molecules were converted with `conversion`.
  std::string modelDir;
  std::vector<tarnel::SeedModelPaths> seeds;
  tarnel::ConversionSettings conversion;
  // The input, read as prediction reads it; columns "" are the model's.
  tarnel::InputRequest input;
  std::string outDir;
  // The target explained, by name ("" = the first).
  std::string target;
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

}  // namespace tarnel
