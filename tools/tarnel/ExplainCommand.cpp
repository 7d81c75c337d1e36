// tarnel explain: per-atom contributions to a model directory's predictions.

#include <iostream>

#include "TarnelCommands.h"
#include "General.h"
#ifdef TARNEL_HAVE_EXPLAIN
#include "CliArgs.h"
#include "ExplainRun.h"
#endif

namespace tarnel {

#ifndef TARNEL_HAVE_EXPLAIN
// Stands in for the command in builds without TARNEL_HAVE_EXPLAIN, so that its callers still link.
// It ignores its arguments, so even --help gets this message.
int explainCommand(int, char**) {
  fatal("tarnel explain: this build has no drawing library (RDKit's MolDraw2D and cairo.h; tools/setup.sh "
        "installs them)\n");
}
#else
namespace {

const char* const kHelp =
    "usage: tarnel explain MODEL INPUT -o DIR [options]\n"
    "\n"
    "Splits each prediction of the model directory MODEL over the atoms of the molecule:\n"
    "the contributions add up to the prediction minus the baseline (the prediction for\n"
    "an empty molecule with logP 0) and the logP term. INPUT is read as tarnel predict\n"
    "reads it (a CSV of SMILES, a SMILES file, an SD file or a data set file); molecules\n"
    "are converted as the model's were. DIR receives predictions.csv (per molecule:\n"
    "prediction, spread over the seed models, baseline, logP term, status, picture),\n"
    "contributions.csv (per atom: row, atom index, element, contribution, and the heavy\n"
    "atom a hydrogen folds onto) and molecules/row<N>.svg and .png. For a classification\n"
    "model the contributions are to the logit (the log-odds of class 1): they add up to\n"
    "the logit, whose probability the caption also gives. A model with a trees head (tarnel\n"
    "train's default for SMILES) splits its networks' part: prediction and spread are the\n"
    "networks', and predictions.csv ends with model_prediction, tarnel predict's prediction.\n"
    "\n"
    "  -o, --output DIR     the directory to write\n"
    "  --smiles-col NAME    CSV column of the SMILES (default: the model's)\n"
    "  --id-col NAME        CSV column of the molecule names\n"
    "  --logp-col NAME      CSV column of logP (default: the model's)\n"
    "  --label TEXT         units of the predicted quantity, for the pictures\n"
    "  --target NAME        the target to explain, of a model of several (default: the first)\n"
    "  --no-pictures        the CSV files only\n"
    "  --per-seed           also one column per seed model (its prediction, baseline, logP term\n"
    "                       and contributions; the mean over them is the main column)\n"
    "  --keep-hydrogens     draw hydrogens as atoms instead of folding them onto their heavy atom\n";

}  // namespace

int explainCommand(int argc, char** argv) {
  const CliArgs args("explain", argc, argv,
                     {{"output", 'o', true}, {"smiles-col", 0, true}, {"id-col", 0, true}, {"logp-col", 0, true},
                      {"label", 0, true}, {"no-pictures", 0, false}, {"keep-hydrogens", 0, false},
                      {"per-seed", 0, false}, {"target", 0, true}},
                     2);
  if (args.help()) {
    std::cout << kHelp;
    return 0;
  }
  if (args.positional().size() < 2) args.fail("expected a model directory and an input file");
  const std::string output = outputDirectory(args, "output directory", "DIR");
  ExplainRequest r;
  r.modelDir = args.positional()[0];
  r.input.path = args.positional()[1];
  r.outDir = output;
  r.target = args.text("target");
  r.input.smilesColumn = args.text("smiles-col");
  r.input.idColumn = args.text("id-col");
  r.input.logPColumn = args.text("logp-col");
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

}  // namespace tarnel
