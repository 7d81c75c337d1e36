// tarnel train: one self-contained model directory from a table of molecules.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <iostream>
#include <mutex>
#include <system_error>
#include <thread>

#include "CliArgs.h"
#include "TarnelCommands.h"
#include "General.h"
#include "ProgressLine.h"
#include "TrainingInput.h"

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
    "  -o, --output MODEL   the model directory to create (absent or empty)\n\n";

}  // namespace

int trainCommand(int argc, char** argv) {
  std::vector<CliOption> known = {{"output", 'o', true}};
  for (const CliOption& o : inputOptions()) known.push_back(o);
  for (const CliOption& o : trainingOptions()) known.push_back(o);
  const CliArgs args("train", argc, argv, known, 1);
  if (args.help()) {
    std::cout << kHead << kInputOptionsHelp << kTrainingOptionsHelp;
    return 0;
  }
  if (args.positional().empty()) args.fail("no input file");
  if (!args.has("output")) args.fail("no model directory (-o MODEL)");
  const std::string input = args.positional()[0];
  const std::string output = args.text("output");

  refuseUsedDirectory(args, output);
  Manifest manifest;
  manifest.commandLine = "tarnel " + commandLineText(argc, argv);
  const TrainingTable table = readTrainingInput(args, "train", input, manifest);
  TrainSettings settings = trainingSettings(args);
  std::atomic<long> epochs{0};
  settings.epochsDone = &epochs;

  ProgressLine progress;
  std::mutex lock;
  std::condition_variable wake;
  bool finished = false;
  const double total = static_cast<double>(settings.models) * settings.options.nEpochs;
  std::thread display;
  try {
    display = std::thread([&]() {
      std::unique_lock<std::mutex> hold(lock);
      while (!wake.wait_for(hold, std::chrono::milliseconds(500), [&] { return finished; }))
        if (settings.verbose == nullptr) progress.show(static_cast<double>(epochs.load()), total, "epochs");
    });
  } catch (const std::system_error&) {
    // No thread to spare for the progress line: the work goes on without it.
  }
  const auto stopDisplay = [&]() {
    {
      const std::lock_guard<std::mutex> hold(lock);
      finished = true;
    }
    wake.notify_all();
    if (display.joinable()) display.join();
    progress.finish();
  };
  Manifest trained;
  try {
    trained = trainModelDirectory(table, settings, manifest, output);
  } catch (...) {
    stopDisplay();
    throw;
  }
  stopDisplay();
  const std::size_t models = trained.models.size();
  std::cerr << "tarnel train: " << models << (models == 1 ? " model (seed " : " models (seeds ")
            << trained.models.front().seed;
  if (models > 1) std::cerr << " to " << trained.models.back().seed;
  std::cerr << ") on " << trained.trainingMolecules << " training and "
            << trained.validationMolecules << " validation molecules of " << input << " in "
            << durationWords(progress.elapsed()) << ": " << output << '\n';
  return 0;
}
