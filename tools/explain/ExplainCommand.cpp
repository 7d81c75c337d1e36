/*
 * Parses the explainer's command line and runs one explanation straight into the output directory.
 * parseExplainArgs turns the options into ExplainArgs, and runExplain reads the molecules, passes
 * the converted ones to the seed models, puts the results back in input order and writes the
 * files. Bad arguments and unusable files end in Fatal, while a molecule that fails only gets a
 * status. runExplain does not look at the help flag, so the caller has to act on it first.
 */
#include "ExplainCommand.h"

#include <filesystem>
#include <fstream>
#include <ostream>

#include "General.h"

// Also appended to each usage error. The defaults named here repeat the initial values in
// ExplainArgs, so change both together.
const char* const kExplainUsage =
    "USAGE: tarnelExplain -md DIR -i INPUT.csv -o OUTDIR [options]\n"
    "  Per-atom contributions to the predictions of the seed models DIR/fold0/model<M>\n"
    "  (the prediction program's layout) for the SMILES of INPUT.csv.\n"
    "  -m M[,M...]        seed models (default 0); the mean over them is explained\n"
    "  -f F               fold of the models (default 0)\n"
    "  --smiles-col NAME  column of the SMILES (default \"smiles\")\n"
    "  --id-col NAME      column of the molecule names\n"
    "  --logp-col NAME    column of logP (default: RDKit's Crippen logP)\n"
    "  --explicit-h       convert with hydrogens as atoms, as the model was\n"
    "  --aromatic         convert with aromatic bonds, as the model was\n"
    "  --label TEXT       units of the predicted quantity, for the pictures\n"
    "  --no-pictures      CSV files only\n"
    "  --keep-hydrogens   draw hydrogens as atoms instead of folding them onto their heavy atom\n";

namespace {

// Marked noreturn because fatal throws; callers carry on below it as if the checked condition
// held.
[[noreturn]] void usageError(const std::string& why) { fatal("tarnelExplain: " + why + "\n" + kExplainUsage); }

// Splits at commas and keeps order and repeats. For "0,2,5" start moves 0, 2, 4 and the result is
// {0, 2, 5}. One bad part rejects the whole list, and the message quotes the full text.
std::vector<int> parseModelList(const std::string& text) {
  std::vector<int> models;
  std::string part;
  for (std::size_t start = 0;;) {
    const std::size_t comma = text.find(',', start);
    part = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    int m = 0;
    if (!parseWholeInt(part, m) || m < 0) usageError("-m takes model numbers separated by commas, not \"" + text + "\"");
    models.push_back(m);
    // Tested after the push, so that the last part, which has no comma behind it, is still stored.
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return models;
}

}  // namespace

ExplainArgs parseExplainArgs(int argc, char** argv) {
  ExplainArgs a;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // Takes the next argument and moves i past it, so the loop does not read the value as an
    // option. The value is not inspected: "-o -f" makes "-f" the output directory.
    const auto value = [&]() -> std::string {
      if (i + 1 >= argc) usageError(arg + " needs a value");
      return argv[++i];
    };
    if (arg == "-h" || arg == "--help") {
      // Returns before the check for needed options, so help works alone. Arguments after it are
      // not looked at.
      a.help = true;
      return a;
    } else if (arg == "-md") {
      a.modelDir = value();
    } else if (arg == "-i") {
      a.input = value();
    } else if (arg == "-o") {
      a.outDir = value();
    } else if (arg == "-f") {
      const std::string f = value();
      if (!parseWholeInt(f, a.fold) || a.fold < 0) usageError("-f takes a fold number, not \"" + f + "\"");
    } else if (arg == "-m") {
      a.models = parseModelList(value());
    } else if (arg == "--smiles-col") {
      a.columns.smiles = value();
    } else if (arg == "--id-col") {
      a.columns.id = value();
    } else if (arg == "--logp-col") {
      a.columns.logP = value();
    } else if (arg == "--label") {
      a.files.units = value();
    } else if (arg == "--explicit-h") {
      a.record.explicitH = true;
    } else if (arg == "--aromatic") {
      a.record.aromatic = true;
    } else if (arg == "--no-pictures") {
      a.files.pictures = false;
    } else if (arg == "--keep-hydrogens") {
      a.files.foldHydrogens = false;
    } else {
      usageError("unknown option " + arg);
    }
  }
  // Tests for empty text rather than for the option's presence, so -o "" is refused too.
  if (a.modelDir.empty() || a.input.empty() || a.outDir.empty()) usageError("-md, -i and -o are needed");
  return a;
}

// Returns 0 even when some or all molecules have no contributions; the report line and the status
// column tell.
int runExplain(const ExplainArgs& args, std::ostream& report) {
  const std::vector<InputMolecule> inputs = readSmilesCsv(args.input, args.columns, args.record);
  std::vector<Molecule*> molecules;
  // Position in inputs of each molecule passed on. With rows 0 and 2 converted and row 1 not,
  // where is {0, 2} and some[1] lands in explained[2].
  std::vector<std::size_t> where;
  for (std::size_t i = 0; i < inputs.size(); ++i)
    if (inputs[i].ok()) {
      molecules.push_back(inputs[i].molecule.get());
      where.push_back(i);
    }
  std::vector<ExplainedMolecule> explained(inputs.size());
  // With nothing converted, no model is loaded and no log is written, but writeExplanation still
  // makes the tables with each row's status.
  if (!molecules.empty()) {
    std::error_code ec;
    // The error code is not examined here: if the directory is missing, opening the log just below
    // fails and reports it.
    std::filesystem::create_directories(args.outDir, ec);
    std::ofstream log(args.outDir + "/explain.log");
    if (!log) fatal("cannot write " + args.outDir + "/explain.log\n");
    const std::vector<ExplainedMolecule> some =
        explainWithSeeds(runLayoutModels(args.modelDir, args.fold, args.models), molecules, log);
    for (std::size_t k = 0; k < some.size(); ++k) explained[where[k]] = some[k];
  }
  writeExplanation(args.outDir, inputs, explained, args.files);
  long done = 0;
  // Counts molecules that passed both stages, conversion and explanation. done cannot exceed
  // inputs.size(), so the unsigned subtraction below does not wrap.
  for (std::size_t i = 0; i < inputs.size(); ++i) done += inputs[i].ok() && explained[i].ok() ? 1 : 0;
  report << "explained " << done << " of " << inputs.size() << " molecules";
  if (done < static_cast<long>(inputs.size()))
    report << "; " << inputs.size() - static_cast<std::size_t>(done) << " have no contributions, see the status column";
  report << "\nfiles: " << args.outDir << "/predictions.csv, " << args.outDir << "/contributions.csv"
         << (args.files.pictures ? ", " + args.outDir + "/molecules/" : std::string()) << '\n';
  return 0;
}
