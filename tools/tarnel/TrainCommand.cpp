// tarnel train: one self-contained model directory from a table of molecules.

#include <algorithm>
#include <iostream>

#include "CliArgs.h"
#include "TarnelCommands.h"
#include "General.h"
#include "EpochProgress.h"
#include "IntervalCalibration.h"
#include "ModelManifest.h"
#include "TextFiles.h"
#include "TrainingInput.h"
#include "TuneOptions.h"

namespace tarnel {


namespace {

const char* const kHead =
    "usage: tarnel train DATA -o MODEL [options]\n"
    "\n"
    "Trains M seed models on the molecules of DATA (a CSV of SMILES, an SD file or a\n"
    "data set file) and writes them, with a manifest of how they were made, into the\n"
    "new directory MODEL, which can be moved and copied anywhere. A share of the\n"
    "molecules (--validation) chooses each model's ten kept epochs; the rest train.\n"
    "Rows that cannot be converted are skipped and reported.\n"
    "\n"
    "  -o, --output MODEL   the model directory to create (absent or empty)\n"
    "  --tune SECONDS       first judge a fixed plan of the network's settings (the options\n"
    "                       as given, larger networks, weight decay, dropout) in order by\n"
    "                       3-fold cross-validation of one network on the input alone, as\n"
    "                       many as the budget allows, then train the best (the manifest's\n"
    "                       tune lines say what was tried and chosen)\n\n";

// Intervals that the validation molecules are too few to calibrate at the
// default coverage are said at once, not found as empty columns later.
void warnTooFewForIntervals(const Manifest& trained, const std::string& dir) {
  const int targets = trained.targets();
  for (int t = 0; t < targets; ++t) {
    const std::string name = intervalsFileName(t);
    const bool listed = std::any_of(trained.files.begin(), trained.files.end(),
                                    [&name](const auto& file) { return file.first == name; });
    if (!listed) continue;
    const std::string path = dir + "/" + name;
    const std::string why = tooFewForCoverage(parseIntervals(readWholeFile(path), path), kDefaultCoverage,
                                              targets == 1 ? "" : trained.targetNames()[static_cast<std::size_t>(t)]);
    if (!why.empty())
      std::cerr << "tarnel train: warning: " << why
                << ": predictions at the default coverage will have no lower and upper; a larger --validation share "
                   "gives them\n";
  }
}

}  // namespace

int trainCommand(int argc, char** argv) {
  std::vector<CliOption> known = {{"output", 'o', true}, {"tune", 0, true}};
  for (const CliOption& o : inputOptions()) known.push_back(o);
  for (const CliOption& o : trainingOptions()) known.push_back(o);
  const CliArgs args("train", argc, argv, known, 1);
  if (args.help()) {
    std::cout << kHead << kInputOptionsHelp << kTrainingOptionsHelp << modelOptionsHelp();
    return 0;
  }
  if (args.positional().empty()) args.fail("no input file");
  const std::string output = outputDirectory(args, "model directory", "MODEL");
  const std::string input = args.positional()[0];

  refuseUsedDirectory(args, output);
  TrainSettings settings = trainingSettings(args);
  Manifest manifest;
  manifest.commandLine = "tarnel " + commandLineText(argc, argv);
  const TrainingTable table = readTrainingInput(args, "train", input, manifest, settings.options.classification != 0);
  defaultTreesHead(args, table, settings);
  if (args.has("tune")) {
    TuneSettings tune;
    tune.budgetSeconds = args.real("tune", 0);
    if (!(tune.budgetSeconds > 0)) args.fail("--tune takes a budget in seconds above 0");
    tune.scratchDir = output + "/tune-scratch";
    const TuneOutcome tuned = tuneOptions(table, settings, tune, manifest, &std::cerr);
    settings.options = tuned.options;
    manifest.tune = tuned.lines();
    std::cerr << "tarnel train --tune: " << manifest.tune.back() << '\n';
  }
  EpochProgress progress(static_cast<double>(settings.models) * settings.options.nEpochs, settings.verbose == nullptr);
  settings.epochsDone = progress.counter();
  const Manifest trained = trainModelDirectory(table, settings, manifest, output);
  progress.stop();
  const std::size_t models = trained.models.size();
  std::cerr << "tarnel train: " << models << (models == 1 ? " model (seed " : " models (seeds ")
            << trained.models.front().seed;
  if (models > 1) std::cerr << " to " << trained.models.back().seed;
  std::cerr << ")";
  // A model of one measured value says nothing more, as it always did.
  const int targets = trained.targets();
  if (targets > 1 || trained.classification())
    std::cerr << " of " << targets << (trained.classification() ? " classification" : "")
              << (targets == 1 ? " target" : " targets");
  std::cerr << " on " << trained.trainingMolecules << " training and "
            << trained.validationMolecules << " validation molecules of " << input << " in "
            << tarnel::durationText(progress.elapsed()) << ": " << output << '\n';
  warnTooFewForIntervals(trained, output);
  return 0;
}

}  // namespace tarnel
