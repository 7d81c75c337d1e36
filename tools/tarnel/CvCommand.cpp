// tarnel cv: k-fold cross-validation of `tarnel train` itself (see
// CrossValidation.h): fold F's model is what `tarnel train` makes from the
// molecules outside fold F's test set, with the same options.

#include <cctype>
#include <filesystem>
#include <iostream>
#include <sstream>

#include "CliArgs.h"
#include "CrossValidation.h"
#include "FoldColumn.h"
#include "EpochProgress.h"
#include "General.h"
#include "IntervalCalibration.h"
#include "InputRows.h"
#include "TextFiles.h"
#include "ReportExtras.h"
#include "TarnelCommands.h"
#include "TextHelpers.h"
#include "TrainingInput.h"

namespace tarnel {


namespace fs = std::filesystem;

namespace {

const char* const kHead =
    "usage: tarnel cv DATA -o DIR [options]\n"
    "\n"
    "Cross-validates `tarnel train` on DATA: fold F's test molecules are chunk F of a\n"
    "permutation seeded by --seed (tarnelCV's folds), or as --split and --fold-col say;\n"
    "fold F's model is the one `tarnel train` makes from the other molecules in input\n"
    "order, with the same options, and predicts the test fold. Writes into the new directory DIR:\n"
    "data/ (the converted molecules and NAME.molecules.csv with each one's id and\n"
    "SMILES), models/foldF/ (each fold's model directory), test/cv/ (the fold\n"
    "lists in tarnelCV's layout) and report/ (tarnelCV's report: summary.txt, metrics.csv,\n"
    "predictions.csv, summary.json and, with gnuplot, the plots); the summary table goes to\n"
    "standard output. Fails when no test molecule could be predicted.\n"
    "\n"
    "  -o, --output DIR     the experiment directory to create (absent or empty)\n"
    "  -k, --folds K        folds (default 10)\n"
    "  --label TEXT         the measured quantity, for the plots' axes\n"
    "  --coverage C         the coverage of the test molecules' prediction intervals, each\n"
    "                       calibrated on its fold's validation molecules (default 0.9)\n"
    "  --no-plots           leave the plots out\n"
    "  --split S            random (the default) or scaffold: test folds that keep each\n"
    "                       Bemis-Murcko scaffold together, largest scaffold groups first\n"
    "                       into the emptiest fold\n"
    "  --scaffold-folds     the same as --split scaffold\n"
    "  --fold-col NAME      CSV column of each row's own test fold, 0..k-1 (k = the largest\n"
    "                       + 1, every fold non-empty); a row with an empty cell is in no\n"
    "                       test fold, so every fold trains on it\n"
    "  --html               the report also as one HTML page with the worst-predicted molecules\n"
    "                       drawn (written anyway where this build can draw)\n\n";

// Makes a plain name for the data set from the input's path: "sets/my set(1).csv" has the stem "my
// set(1)" and becomes "my_set_1_". An empty stem, "." or ".." would not do as a file name, so
// "data" stands in.
std::string stemOf(const std::string& path) {
  std::string stem = fs::path(path).stem().string();
  // The cast matters: isalnum is undefined for negative values, which bytes of UTF-8 names have
  // where char is signed.
  for (char& c : stem)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '_' && c != '-') c = '_';
  return stem.empty() || stem == "." || stem == ".." ? "data" : stem;
}

// --split, its alias --scaffold-folds, or --fold-col; refuses two that disagree.
FoldSplit foldSplitOf(const CliArgs& args) {
  if (args.has("fold-col")) {
    if (args.has("split") || args.has("scaffold-folds"))
      args.fail("--fold-col gives the test folds itself; leave out --split and --scaffold-folds");
    if (args.has("folds")) args.fail("--fold-col numbers the folds itself (k = its largest number + 1); leave out -k");
    return FoldSplit::column;
  }
  const std::string split = args.text("split", args.has("scaffold-folds") ? "scaffold" : "random");
  if (split != "random" && split != "scaffold") args.fail("--split takes random or scaffold, not " + split);
  if (args.has("scaffold-folds") && split != "scaffold")
    args.fail("--scaffold-folds is --split scaffold; it cannot go with --split " + split);
  return split == "scaffold" ? FoldSplit::scaffold : FoldSplit::random;
}

// Each molecule's test fold from the CSV column --fold-col; a bad cell refuses
// the run before any training.
void readTestFolds(const CliArgs& args, const std::string& input, const TrainingTable& table,
                   CrossValidationSettings& cv) {
  const std::string format = args.has("format") ? args.text("format") : formatOfPath(input);
  if (format != "csv") args.fail("--fold-col is for CSV input (a column of the table)");
  const std::string d = args.text("delimiter", ",");
  const char delimiter = d == "tab" || d == "\\t" ? '\t' : d[0];
  std::istringstream text(readWholeFile(input));
  const FoldColumn column = readFoldColumn(text, delimiter, args.text("fold-col"), input);
  cv.folds = column.folds;
  cv.testFold.clear();
  for (const long row : table.rows) cv.testFold.push_back(column.foldOfRow.at(static_cast<std::size_t>(row)));
}

}  // namespace

int cvCommand(int argc, char** argv) {
  std::vector<CliOption> known = {{"output", 'o', true}, {"folds", 'k', true}, {"label", 0, true},
                                  {"no-plots", 0, false}, {"html", 0, false}, {"coverage", 0, true},
                                  {"scaffold-folds", 0, false}, {"split", 0, true}, {"fold-col", 0, true}};
  for (const CliOption& o : inputOptions()) known.push_back(o);
  for (const CliOption& o : trainingOptions()) known.push_back(o);
  const CliArgs args("cv", argc, argv, known, 1);
  if (args.help()) {
    std::cout << kHead << kInputOptionsHelp << kTrainingOptionsHelp << modelOptionsHelp();
    return 0;
  }
  if (args.positional().empty()) args.fail("no input file");
  const std::string output = outputDirectory(args, "experiment directory", "DIR");
  const std::string input = args.positional()[0];
  tarnel::CrossValidationSettings cv;
  cv.dir = output;
  cv.dataName = stemOf(input);
  cv.split = foldSplitOf(args);
  if (cv.split != FoldSplit::column) cv.folds = static_cast<int>(args.integer("folds", 10, 2, 100000));
  cv.report.label = args.text("label", "value");
  cv.report.plots = !args.has("no-plots");
  cv.report.coverage = args.real("coverage", kDefaultCoverage);
  const std::string coverage = coverageProblem(cv.report.coverage, "--coverage");
  if (!coverage.empty()) args.fail(coverage);
  // The page with the worst molecules drawn, where this build can draw them (--html asks for it
  // even where it cannot, so that the refusal says why it is missing).
  cv.report.html = reportExtras().html || args.has("html");

  refuseUsedDirectory(args, cv.dir);
  TrainSettings settings = trainingSettings(args);
  Manifest description;
  description.commandLine = "tarnel " + commandLineText(argc, argv);
  const TrainingTable table = readTrainingInput(args, "cv", input, description, settings.options.classification != 0);
  defaultTreesHead(args, table, settings);
  if (cv.split == FoldSplit::column) readTestFolds(args, input, table, cv);

  EpochProgress progress(static_cast<double>(cv.folds) * settings.models * settings.options.nEpochs,
                         settings.verbose == nullptr);
  settings.epochsDone = progress.counter();
  tarnel::CrossValidationOutcome outcome;
  try {
    outcome = tarnel::crossValidate(table, settings, cv, description, std::cout);
  } catch (...) {
    progress.stop();
    throw;
  }
  progress.stop();
  for (const std::string& line : outcome.leftOut) std::cerr << "tarnel cv: " << line << "; it is left out of the fold's test set\n";
  std::cerr << "tarnel cv: " << cv.folds << " folds x " << counted(settings.models, "model") << " on " << outcome.molecules
            << " molecules of " << input << " in " << tarnel::durationText(progress.elapsed()) << ": " << cv.dir << '\n';
  return 0;
}

}  // namespace tarnel
