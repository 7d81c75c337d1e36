// tarnel explain: per-atom contributions to a model directory's predictions.

#include <iostream>

#include "TarnelCommands.h"
#include "General.h"

#ifndef TARNEL_HAVE_EXPLAIN
int explainCommand(int, char**) {
  fatal("tarnel explain: this build has no drawing library (RDKit's MolDraw2D and cairo.h; tools/setup.sh "
        "installs them)\n");
}
#else
#include "CliArgs.h"
#include "ExplainRun.h"
#include "General.h"
#include "ModelDirectory.h"
#include "ModelManifest.h"

using namespace tarnel;

namespace {

const char* const kHelp =
    "usage: tarnel explain MODEL INPUT -o DIR [options]\n"
    "\n"
    "Splits each prediction of the model directory MODEL over the atoms of the molecule:\n"
    "the contributions add up to the prediction minus the baseline (the prediction for\n"
    "an empty molecule with logP 0) and the logP term. INPUT is a CSV of SMILES or a\n"
    "SMILES file (.smi: one SMILES and an optional name per line); molecules are\n"
    "converted as the model's were. DIR receives predictions.csv (per molecule:\n"
    "prediction, spread over the seed models, baseline, logP term, status, picture),\n"
    "contributions.csv (per atom: row, atom index, element, contribution, and the heavy\n"
    "atom a hydrogen folds onto) and molecules/row<N>.svg and .png.\n"
    "\n"
    "  -o, --output DIR     the directory to write\n"
    "  --smiles-col NAME    CSV column of the SMILES (default: the model's)\n"
    "  --id-col NAME        CSV column of the molecule names\n"
    "  --logp-col NAME      CSV column of logP (default: the model's)\n"
    "  --label TEXT         units of the predicted quantity, for the pictures\n"
    "  --no-pictures        the CSV files only\n"
    "  --per-seed           also one column per seed model (its prediction, baseline, logP term\n"
    "                       and contributions; the mean over them is the main column)\n"
    "  --keep-hydrogens     draw hydrogens as atoms instead of folding them onto their heavy atom\n";

}  // namespace

int explainCommand(int argc, char** argv) {
  const CliArgs args("explain", argc, argv,
                     {{"output", 'o', true}, {"smiles-col", 0, true}, {"id-col", 0, true}, {"logp-col", 0, true},
                      {"label", 0, true}, {"no-pictures", 0, false}, {"keep-hydrogens", 0, false},
                      {"per-seed", 0, false}},
                     2);
  if (args.help()) {
    std::cout << kHelp;
    return 0;
  }
  if (args.positional().size() < 2) args.fail("expected a model directory and an input file");
  if (!args.has("output")) args.fail("no output directory (-o DIR)");
  const std::string modelDir = args.positional()[0];
  const Manifest manifest = openModelDirectory(modelDir);
  ExplainRequest r;
  r.input = args.positional()[1];
  r.outDir = args.text("output");
  for (std::size_t k = 0; k < manifest.models.size(); ++k) {
    const std::string seed = modelDir + "/" + seedModelPath(static_cast<int>(k));
    r.seeds.push_back({seed, seed});
  }
  r.record = manifest.conversion.record;
  r.columns.smiles = args.text("smiles-col", manifest.conversion.smilesColumn);
  r.columns.id = args.text("id-col");
  r.columns.logP = args.text("logp-col", manifest.conversion.logPSource);
  r.files.units = args.text("label", r.files.units);
  r.files.pictures = !args.has("no-pictures");
  r.files.foldHydrogens = !args.has("keep-hydrogens");
  r.files.perSeed = args.has("per-seed");
  const ExplainSummary s = explainFile(r);
  std::cerr << "tarnel explain: explained " << s.explained << " of " << s.rows << " molecules";
  if (s.explained < s.rows)
    std::cerr << "; " << s.rows - s.explained << (s.rows - s.explained == 1 ? " has" : " have")
              << " no contributions, see the status column";
  std::cerr << " (" << r.outDir << ")\n";
  return 0;
}
#endif
