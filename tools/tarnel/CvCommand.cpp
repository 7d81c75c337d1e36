// tarnel cv: k-fold cross-validation of `tarnel train` itself. The folds are
// tarnelCV's; fold F's model is what `tarnel train` makes from the molecules
// outside fold F's test set, in input order (same validation choice, seeds and
// options); its test predictions go where tarnelCV's report reads them.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <mutex>
#include <sstream>
#include <thread>

#include "AtomicFile.h"
#include "CliArgs.h"
#include "Commands.h"
#include "TarnelCommands.h"
#include "Console.h"
#include "CvError.h"
#include "DataSet.h"
#include "Experiment.h"
#include "FoldPlan.h"
#include "InputChecksums.h"
#include "General.h"
#include "LineSink.h"
#include "ListFile.h"
#include "Model.h"
#include "ProgressLine.h"
#include "ReportExtras.h"
#include "TrainingInput.h"
#include "ValidationSplit.h"

using namespace tarnel;

namespace fs = std::filesystem;

namespace {

const char* const kHead =
    "usage: tarnel cv DATA -o DIR [options]\n"
    "\n"
    "Cross-validates `tarnel train` on DATA: fold F's test molecules are chunk F of a\n"
    "permutation seeded by --seed (tarnelCV's folds); fold F's model is the one\n"
    "`tarnel train` makes from the other molecules in input order, with the same\n"
    "options, and predicts the test chunk. Writes into the new directory DIR:\n"
    "data/ (the converted molecules and NAME.molecules.csv with each one's id and\n"
    "SMILES), models/foldF/ (each fold's model directory), test/cv/ (tarnelCV's\n"
    "experiment layout) and report/ (tarnelCV's report: summary.txt, metrics.csv,\n"
    "predictions.csv and, with gnuplot, the plots); the summary table goes to\n"
    "standard output.\n"
    "\n"
    "  -o, --output DIR     the experiment directory to create (absent or empty)\n"
    "  -k, --folds K        folds (default 10)\n"
    "  --label TEXT         the measured quantity, for the plots' axes\n"
    "  --no-plots           leave the plots out\n"
    "  --html               the report also as one HTML page with the worst-predicted molecules\n"
    "                       drawn (written anyway where this build can draw)\n\n";

void writeText(const std::string& path, const std::string& text) {
  AtomicFile out(path);
  if (!out.isOpen()) fatal("cannot write " + path + "\n");
  out.stream() << text;
  out.commit();
}

void makeDirectory(const std::string& path) {
  std::error_code error;
  fs::create_directories(path, error);
  if (error) fatal("cannot create " + path + ": " + error.message() + "\n");
}

std::string csvField(const std::string& text) {
  if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
  std::string quoted = "\"";
  for (char c : text) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
  return quoted + '"';
}

std::string stemOf(const std::string& path) {
  std::string stem = fs::path(path).stem().string();
  for (char& c : stem)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '_' && c != '-') c = '_';
  return stem.empty() || stem == "." || stem == ".." ? "data" : stem;
}

// The fold's test molecules through its model; writes each seed model's logTP
// and flag where tarnelCV's report reads them. Returns the test molecules that
// have a prediction; the others are reported.
std::vector<int> predictFold(const Experiment& e, int f, const std::string& modelDir, const TrainingTable& table,
                             const std::vector<int>& test, int threads) {
  NullStream quiet;
  const ConsoleRedirect redirect(quiet);
  const Model model(modelDir);
  std::istringstream records(table.subset(test).dataSetText());
  DataSet data(records, 1, "fold " + std::to_string(f) + " test molecules");
  const std::vector<Molecule*> molecules = data.pointers();
  std::vector<MoleculePrediction> out(molecules.size());
  model.predict(molecules.data(), static_cast<int>(molecules.size()), threads, out.data());
  std::vector<int> kept;
  std::vector<std::ostringstream> logs(static_cast<std::size_t>(e.models));
  for (std::size_t i = 0; i < out.size(); ++i) {
    if (!out[i].ok()) {
      std::cerr << "tarnel cv: fold " << f << ": molecule " << test[i] << " has no prediction (" << out[i].status
                << "); it is left out of the fold's test set\n";
      continue;
    }
    kept.push_back(test[i]);
    for (int m = 0; m < e.models; ++m)
      logs[m] << shortestDecimal(out[i].perSeed[m]) << '\t' << shortestDecimal(molecules[i]->rawTarget) << '\n';
  }
  for (int m = 0; m < e.models; ++m) {
    const std::string runDir = e.at(e.modelDir(f, m));
    const std::string seedDir = modelDir + "/fold0/model" + std::to_string(m);
    makeDirectory(runDir);
    writeText(runDir + "/logTP", logs[m].str());
    // The report draws learning curves from the runs' epoch logs.
    for (const char* log : {"logError", "logValidationError"}) fs::copy_file(seedDir + "/" + log, runDir + "/" + log);
    writeText(runDir + "/flag", "DONE");
  }
  return kept;
}

}  // namespace

int cvCommand(int argc, char** argv) {
  std::vector<CliOption> known = {{"output", 'o', true}, {"folds", 'k', true}, {"label", 0, true},
                                  {"no-plots", 0, false}, {"html", 0, false}};
  for (const CliOption& o : inputOptions()) known.push_back(o);
  for (const CliOption& o : trainingOptions()) known.push_back(o);
  const CliArgs args("cv", argc, argv, known, 1);
  if (args.help()) {
    std::cout << kHead << kInputOptionsHelp << kTrainingOptionsHelp;
    return 0;
  }
  if (args.positional().empty()) args.fail("no input file");
  if (!args.has("output")) args.fail("no experiment directory (-o DIR)");
  const std::string input = args.positional()[0];
  const std::string dir = args.text("output");
  const int folds = static_cast<int>(args.integer("folds", 10, 2, 100000));

  refuseUsedDirectory(args, dir);
  Manifest description;
  description.commandLine = "tarnel " + commandLineText(argc, argv);
  const TrainingTable table = readTrainingInput(args, "cv", input, description);
  TrainSettings settings = trainingSettings(args);

  Experiment e;
  e.dir = dir;
  e.test = "cv";
  e.data = stemOf(input) + ".dat";
  e.folds = folds;
  e.models = settings.models;
  e.molecules = table.molecules();
  e.seed = settings.splitSeed;
  e.validationShare = settings.validationShare;
  std::vector<FoldLists> plan;
  try {
    plan = planFolds(e.molecules, folds, settings.validationShare, settings.splitSeed);
  } catch (const CvError& problem) {
    args.fail(problem.what());
  }
  makeDirectory(e.at("data"));
  makeDirectory(e.at("models"));
  writeText(e.at("data/" + e.data), table.dataSetText());
  std::string side = "index,id,smiles\n";
  for (int i = 0; i < table.molecules(); ++i) side += std::to_string(i) + "," + csvField(table.ids[i]) + "," + csvField(table.smiles[i]) + "\n";
  writeText(e.at("data/" + e.data + ".molecules.csv"), side);

  // Each fold: the molecules outside its test set, in input order, and the
  // validation choice `tarnel train` makes among them.
  std::vector<TrainingTable> foldTables(static_cast<std::size_t>(folds));
  std::vector<std::unique_ptr<ModelTraining>> trainings;
  std::vector<std::vector<int>> rests(static_cast<std::size_t>(folds));
  std::atomic<long> epochs{0};
  settings.epochsDone = &epochs;
  for (int f = 0; f < folds; ++f) {
    std::vector<char> inTest(static_cast<std::size_t>(e.molecules), 0);
    for (int i : plan[f].test) inTest[i] = 1;
    for (int i = 0; i < e.molecules; ++i)
      if (!inTest[i]) rests[f].push_back(i);
    foldTables[f] = table.subset(rests[f]);
    foldTables[f].read = static_cast<long>(rests[f].size());
    Manifest foldDescription = description;
    foldDescription.commandLine += " (fold " + std::to_string(f) + ")";
    trainings.push_back(std::make_unique<ModelTraining>(foldTables[f], settings, foldDescription,
                                                        e.at("models/fold" + std::to_string(f))));
    const TrainValidation split = splitValidation(foldTables[f].molecules(), settings.validationShare, settings.splitSeed);
    makeDirectory(e.at(e.foldDir(f)));
    std::vector<int> train, validation;
    for (int p : split.train) train.push_back(rests[f][p]);
    for (int p : split.validation) validation.push_back(rests[f][p]);
    try {
      writeListFile(e.at(e.foldDir(f) + "/train"), train);
      writeListFile(e.at(e.foldDir(f) + "/validation"), validation);
    } catch (const CvError& problem) {
      fatal(std::string(problem.what()) + "\n");
    }
  }

  ProgressLine progress;
  std::mutex lock;
  std::condition_variable wake;
  bool finished = false;
  const double total = static_cast<double>(folds) * settings.models * settings.options.nEpochs;
  std::thread display([&]() {
    std::unique_lock<std::mutex> hold(lock);
    while (!wake.wait_for(hold, std::chrono::milliseconds(500), [&] { return finished; }))
      if (settings.verbose == nullptr) progress.show(static_cast<double>(epochs.load()), total, "epochs");
  });
  std::vector<ModelTraining*> all;
  for (const auto& t : trainings) all.push_back(t.get());
  trainSeedModels(all, settings.threads);
  {
    const std::lock_guard<std::mutex> hold(lock);
    finished = true;
  }
  wake.notify_all();
  display.join();
  progress.finish();

  for (int f = 0; f < folds; ++f) {
    trainings[f]->finish();
    const std::vector<int> kept = predictFold(e, f, trainings[f]->directory(), table, plan[f].test, settings.threads);
    try {
      writeListFile(e.at(e.foldDir(f) + "/test"), kept);
    } catch (const CvError& problem) {
      fatal(std::string(problem.what()) + "\n");
    }
  }
  try {
    recordInputs(e);  // report refuses to read lists or data changed after this
    writeExperiment(e);
  } catch (const CvError& problem) {
    fatal(std::string(problem.what()) + "\n");
  }
  std::cerr << "tarnel cv: " << folds << " folds x " << settings.models << " models on " << e.molecules
            << " molecules of " << input << " in " << durationWords(progress.elapsed()) << ": " << dir << '\n';

  std::vector<std::string> words = {"report", "-C", dir, "-t", e.test, "--out", dir + "/report"};
  if (args.has("label")) words.insert(words.end(), {"--label", args.text("label")});
  if (args.has("no-plots")) words.push_back("--no-plots");
  // The page with the worst molecules drawn, where this build can draw them (--html asks for it
  // even where it cannot, so the report says why it is missing).
  if (reportExtras().html || args.has("html")) words.push_back("--html");
  std::vector<char*> reportArgv;
  for (std::string& w : words) reportArgv.push_back(w.data());
  return reportCommand(static_cast<int>(reportArgv.size()), reportArgv.data());
}
