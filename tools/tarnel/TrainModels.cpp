/*
 * Trains several seed models on one table and leaves a directory that opens as a model.
 * trainModelDirectory splits the molecules once, prepares a subdirectory and an options file for
 * each model, and lets threads run trainSeedModel over them. When the threads have ended it reads
 * the trainer's files back to complete the manifest and saves it. The threads share the table and
 * the split without changing them, and each works in its current model's directory and failure
 * slot.
 */
#include "TrainModels.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <thread>

#include "AtomicFile.h"
#include "Console.h"
#include "DataSet.h"
#include "General.h"
#include "LineSink.h"
#include "ModelDirectory.h"
#include "Sha256.h"
#include "TextFiles.h"
#include "ValidationSplit.h"
#include "myOptions.h"
#include "trainArgs.h"
#include "trainSequence.h"

namespace fs = std::filesystem;

namespace {

const char* const kLogName = "tarnel.log";

void writeFileAtomically(const std::string& path, const std::string& text) {
  AtomicFile out(path);
  if (!out.isOpen()) fatal("cannot write " + path + "\n");
  out.stream() << text;
  out.commit();
}

// A new model directory: absent, or an empty directory.
void makeModelDirectory(const std::string& dir) {
  std::error_code error;
  if (fs::exists(dir, error) && !(fs::is_directory(dir, error) && fs::is_empty(dir, error)))
    fatal(dir + " already exists and is not an empty directory; choose another output or remove it\n");
  fs::create_directories(dir, error);
  if (error) fatal("cannot create " + dir + ": " + error.message() + "\n");
}

// One seed model: the trainer's run sequence as `tarnelTrain -vl` runs it, on
// the table read afresh (the sequence scales the molecules in place).
void trainSeedModel(const TrainingTable& table, const TrainValidation& split, const TrainSettings& settings,
                    const std::string& dir, int k) {
  const std::string seedDir = dir + "/" + seedModelPath(k);
  LineSink sink(seedDir + "/" + kLogName, settings.verbose, "[model " + std::to_string(k) + "] ",
                settings.epochsDone);
  if (!sink.isOpen()) fatal("cannot write " + seedDir + "/" + kLogName + "\n");
  std::ostream text(&sink);
  // From here to the return, console output goes to this model's sink. The redirect is declared
  // after the sink and the stream, so it is undone before they are destroyed.
  const ConsoleRedirect redirect(text);
  TrainArgs args;
  args.dataset = "(training table)";
  args.testId = "tarnel";
  args.fold = 0;
  args.model = k;
  args.validationMode = true;
  args.experimentDirectory = dir;
  // The options are read from the model's file and not from settings, because the file holds this
  // model's own seed.
  std::ifstream optionsFile(args.optionsPath());
  if (!optionsFile) fatal("CANNOT OPEN myOptions FILE\n");
  const myOptions options(optionsFile);
  options.write();
  options.validate();
  std::istringstream records(table.dataSetText);
  DataSet data(records, options.classes, "training table");
  refuseFlatLogP(data, split.train, options);
  runTrainingSequence(args, options, data, split.train, split.validation, {});
  // A log that could not be written completely counts as a failure of the model, even when the
  // training itself ended well.
  if (!sink.finish()) fatal("cannot write " + seedDir + "/" + kLogName + "\n");
}

std::string firstLine(const std::string& text) { return text.substr(0, text.find('\n')); }

}  // namespace

ModelOptions defaultTrainOptions() {
  ModelOptions options;
  // trainSeedModel runs fold 0 alone, so a single fold is the default.
  options.folds = 1;
  return options;
}

TrainingTable readDataSetTable(const std::string& path) {
  TrainingTable table;
  table.dataSetText = readWholeFile(path);
  // Whatever the parser prints is dropped, since this pass serves just to check the file and count
  // its molecules.
  NullStream quiet;
  const ConsoleRedirect redirect(quiet);
  std::istringstream in(table.dataSetText);
  const DataSet data(in, 1, path);  // refuses a malformed file before anything trains
  table.molecules = data.numMolecules;
  table.read = data.numMolecules;
  return table;
}

Manifest trainModelDirectory(const TrainingTable& table, const TrainSettings& settings, Manifest m,
                             const std::string& dir) {
  if (settings.models < 1) fatal("at least one model must be trained\n");
  try {
    checkModelOptions(settings.options, "options");
  } catch (const std::exception& e) {
    fatal(std::string(e.what()) + "\n");
  }
  // The split depends on splitSeed and not on a model's seed, so all models validate on the same
  // molecules.
  const TrainValidation split = splitValidation(table.molecules, settings.validationShare, settings.splitSeed);
  makeModelDirectory(dir);

  m.options = settings.options;
  m.validationShare = settings.validationShare;
  m.splitSeed = settings.splitSeed;
  m.moleculesRead = table.read;
  m.moleculesSkipped = table.skipped;
  m.trainingMolecules = static_cast<int>(split.train.size());
  m.validationMolecules = static_cast<int>(split.validation.size());
  m.models.assign(static_cast<std::size_t>(settings.models), SeedModel());
  for (int k = 0; k < settings.models; ++k) {
    // Added as long long so that the limit is tested before an int could overflow: from seed
    // 2147483646, models 0 and 1 fit, while model 2 would need 2147483648 and is refused.
    const long long seed = static_cast<long long>(settings.options.seed) + k;
    if (seed > 2147483647LL) fatal("the model seeds would pass 2147483647\n");
    m.models[k].seed = static_cast<int>(seed);
    ModelOptions options = settings.options;
    options.seed = m.models[k].seed;
    const std::string seedDir = dir + "/" + seedModelPath(k);
    std::error_code error;
    fs::create_directories(seedDir, error);
    if (error) fatal("cannot create " + seedDir + ": " + error.message() + "\n");
    writeFileAtomically(seedDir + "/myOptions", modelOptionsText(options));
  }

  // Seed models are independent: each thread takes the next one until none is left.
  std::vector<std::string> failures(static_cast<std::size_t>(settings.models));
  std::atomic<int> next{0};
  const auto worker = [&]() {
    // The atomic increment gives each index to one thread. With 2 threads and 3 models, whichever
    // finishes first takes model 2.
    for (int k = next++; k < settings.models; k = next++) {
      // An exception leaving a thread would end the process, so its text is kept under k. Each
      // index has its own string, so no lock is needed.
      try {
        trainSeedModel(table, split, settings, dir, k);
      } catch (const Fatal& e) {
        failures[k] = e.message();
      } catch (const std::exception& e) {
        failures[k] = e.what();
      }
    }
  };
  // 8 threads for 3 models become 3, and 0 becomes 1. The calling thread works too, so the pool
  // holds one fewer.
  const int threads = std::max(1, std::min(settings.threads, settings.models));
  std::vector<std::thread> pool;
  for (int t = 1; t < threads; ++t) pool.emplace_back(worker);
  worker();
  for (std::thread& t : pool) t.join();
  // Looked at after all threads have ended. The failure with the lowest index is reported, and no
  // manifest is saved.
  for (int k = 0; k < settings.models; ++k)
    if (!failures[k].empty())
      fatal("training model " + std::to_string(k) + " (seed " + std::to_string(m.models[k].seed) +
            ") failed: " + firstLine(failures[k]) + " (its log: " + dir + "/" + seedModelPath(k) + "/" + kLogName +
            ")\n");

  // Model 0 speaks for all of them here, as they share the table, the split and the options apart
  // from the seed.
  const std::string first = dir + "/" + seedModelPath(0) + "/";
  m.vocabulary = wordsOf(readWholeFile(first + "totalAtoms"));
  m.maxChildren = std::stoi(readWholeFile(first + "MAX_CHILDREN"));
  const std::vector<std::string> bounds = wordsOf(readWholeFile(first + "bound"));
  m.bounds.clear();
  // Starts at 1 because the first word is not taken as a bound: "2 0.5 1.5" gives 0.5 and 1.5.
  for (std::size_t i = 1; i < bounds.size(); ++i) {
    double value = 0;
    if (!parseWholeReal(bounds[i], value)) fatal(first + "bound: \"" + bounds[i] + "\" is not a number\n");
    m.bounds.push_back(value);
  }
  m.files.clear();
  for (int k = 0; k < settings.models; ++k) {
    // The kept epochs have to be filled in first, since seedModelFiles is given the model to list
    // the files that are then hashed.
    for (const std::string& epoch : wordsOf(readWholeFile(dir + "/" + seedModelPath(k) + "/models")))
      m.models[k].keptEpochs.push_back(std::stoi(epoch));
    for (const std::string& file : seedModelFiles(k, m.models[k]))
      m.files.emplace_back(file, sha256File(dir + "/" + file));
  }
  saveManifest(dir, m);
  openModelDirectory(dir);  // what was written reads back as a model
  return m;
}
