// tarnelCV split: writes the run layout of a k-fold experiment.

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>

#include "Args.h"
#include "Commands.h"
#include "DataSet.h"
#include "Error.h"
#include "General.h"
#include "Experiment.h"
#include "FoldPlan.h"
#include "InputChecksums.h"
#include "ListFile.h"
#include "ModelOptions.h"
#include "NumberText.h"
#include "AtomicWrite.h"

using namespace tarnel;

namespace fs = std::filesystem;

namespace {

// A data set file starts with its molecule count (after the header of a file
// of several targets); that is all a split needs.
int countMolecules(const std::string& path) {
  std::ifstream in(path);
  if (!in) throw tarnel::Error("cannot open data set " + path);
  std::string word;
  if (!(in >> word)) throw tarnel::Error(path + ": empty file, expected the molecule count");
  // The first word is parsed only after this call, because a file of several targets opens with a
  // header instead of the count.
  DataSet::readTargetsHeader(in, word, path);
  const long long n = parseInteger(word, path + ": molecule count");
  // The upper limit also makes the cast to int below lossless.
  if (n < 1 || n > 100000000LL) throw tarnel::Error(path + ": molecule count " + word + " out of range");
  return static_cast<int>(n);
}

// Makes the parents as well, so creating a model directory brings its fold directory into being.
void makeDirectory(const std::string& path) {
  std::error_code ec;
  fs::create_directories(path, ec);
  if (ec) throw tarnel::Error("cannot create directory " + path + ": " + ec.message());
}


}  // namespace

// Reads and checks all options, counts the molecules and computes the whole plan before the first
// write, so a refused command leaves nothing on disk. Only then come directories, lists, model
// options and the experiment's own records.
int splitCommand(int argc, char** argv) {
  const Args args(argc, argv,
                  {{"dir", 'C', true}, {"test", 't', true}, {"data", 'd', true}, {"folds", 'k', true},
                   {"seed", 's', true}, {"validation", 0, true}, {"models", 'M', true},
                   {"options", 'o', true}, {"seed-base", 0, true}});
  Experiment e;
  e.dir = args.text("dir", ".");
  e.test = args.text("test", "");
  e.data = args.text("data", "");
  // Both names become parts of paths, so they are checked before any path is built from them.
  checkTestIdentifier(e.test);
  checkDataName(e.data);
  e.folds = static_cast<int>(args.integer("folds", 10, 2, 100000));
  e.models = static_cast<int>(args.integer("models", 5, 1, 100000));
  e.seed = static_cast<std::uint64_t>(args.integer("seed", 1, 0, 9223372036854775807LL));
  e.validationShare = args.real("validation", 0.1);

  tarnel::ModelOptions options;
  if (args.has("options")) {
    // The result tells whether the file named a seed; without one, the seed of default options
    // applies.
    const bool gaveSeed = readModelOptions(args.text("options", ""), options);
    if (!gaveSeed) options.seed = tarnel::ModelOptions().seed;
  }
  // The number of folds comes from this command and overrides what the options file may say.
  options.folds = e.folds;
  // The file's seed is the default here, so the options have to be read first.
  const long long seedBase = args.integer("seed-base", options.seed, -2147483647LL, 2147483647LL);
  // Both sides are 64-bit, so the sum cannot wrap. Base 10 with 5 models uses seeds 10 to 14; base
  // 2147483647 allows a single model.
  if (seedBase + e.models - 1 > 2147483647LL) throw tarnel::Error("option --seed-base: model seeds would overflow");
  checkModelOptions(options, args.has("options") ? args.text("options", "") : "default options");

  e.molecules = countMolecules(e.at("data/" + e.data));
  // Throws when a fold could not be trained, still before anything is created.
  const std::vector<FoldLists> folds = planFolds(e.molecules, e.folds, e.validationShare, e.seed);

  // Refuse to write over an experiment: stale results would mix with the new split.
  if (fs::exists(e.at(e.testDir())))
    throw tarnel::Error(e.at(e.testDir()) + " already exists; remove it or choose another test identifier");

  for (int f = 0; f < e.folds; ++f) {
    const FoldLists& lists = folds[static_cast<std::size_t>(f)];
    // Must precede the lists, which are written into the fold directory made here.
    for (int m = 0; m < e.models; ++m) makeDirectory(e.at(e.modelDir(f, m)));
    writeListFile(e.at(e.foldDir(f) + "/train"), lists.train);
    writeListFile(e.at(e.foldDir(f) + "/validation"), lists.validation);
    writeListFile(e.at(e.foldDir(f) + "/test"), lists.test);
  }
  // One options file per model, kept under fold 0; the models differ in their seed alone.
  for (int m = 0; m < e.models; ++m) {
    tarnel::ModelOptions model = options;
    model.seed = static_cast<int>(seedBase + m);
    tarnel::writeFileAtomically(e.at(e.modelDir(0, m) + "/myOptions"), modelOptionsText(model));
  }
  // Comes after the lists and options are in place, and before the experiment's record, which is
  // written last.
  recordInputs(e);
  writeExperiment(e);

  // Takes a pointer to member so that one lambda serves all three lists. Reading folds[0] needs at
  // least one fold, and the option's minimum is 2. For 23 molecules in 5 folds the test sets hold
  // 4 or 5, printed as "4-5"; equal sizes print as one number.
  const auto range = [&folds](std::vector<int> FoldLists::*list) {
    std::size_t lo = (folds[0].*list).size(), hi = lo;
    for (const FoldLists& l : folds) {
      lo = std::min(lo, (l.*list).size());
      hi = std::max(hi, (l.*list).size());
    }
    return lo == hi ? std::to_string(lo) : std::to_string(lo) + "-" + std::to_string(hi);
  };
  std::cout << "tarnelCV split: " << e.molecules << " molecules of data/" << e.data << " into " << e.folds
            << " folds (test " << range(&FoldLists::test) << ", validation " << range(&FoldLists::validation)
            << ", train " << range(&FoldLists::train) << " molecules), " << e.models
            << (e.models == 1 ? " model (seed " + std::to_string(seedBase)
                              : " models (seeds " + std::to_string(seedBase) + " to " +
                                    std::to_string(seedBase + e.models - 1))
            << ") in " << e.at(e.testDir()) << '\n';
  return 0;
}
