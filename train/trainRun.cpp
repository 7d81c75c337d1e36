#include "trainRun.h"

#include <ctime>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "Console.h"
#include "DataSet.h"
#include "General.h"
#include "floatToString.h"
#include "indexList.h"
#include "myOptions.h"
#include "trainArgs.h"
#include "trainSequence.h"

namespace {

// Reads the model's options (always from fold 0), echoes the copy that is handed on,
// and refuses values the run cannot use.
myOptions readOptions(const TrainArgs& args) {
  std::ifstream file(args.optionsPath());
  if (!file) fatal("CANNOT OPEN myOptions FILE\n");
  const myOptions read(file);
  const myOptions options = read;
  options.write();
  options.validate();
  return options;
}

std::unique_ptr<DataSet> loadDataSet(const TrainArgs& args, const myOptions& options) {
  const std::string path = "./data/" + args.dataset;
  std::ifstream file(path);
  if (!file) fatal("CANNOT OPEN DATASET " + args.dataset + "\n");
  const std::clock_t before = std::clock();
  auto data = std::make_unique<DataSet>(file, options.classes, path);
  const std::clock_t after = std::clock();
  console() << "CPU_time_usage = " << get_CPU_time_usage(after, before) << std::endl;
  return data;
}

struct RunLists {
  std::vector<int> train, validation, test;
};

std::vector<int> readRequiredList(const std::string& foldDirectory, const std::string& name, int numMolecules) {
  std::vector<int> list;
  if (!readIndexListFile(foldDirectory + "/" + name, numMolecules, list)) fatal("CANNOT OPEN " + name + " FILE\n");
  return list;
}

// The train list always; in test mode the test list (reported and left empty when it
// cannot be opened) and the validation list; in validation mode the validation list.
// -tsval followed by -vl runs as the validation mode, so the validation list is read once.
RunLists readLists(const TrainArgs& args, int numMolecules) {
  const std::string dir = args.foldDirectory();
  RunLists lists;
  lists.train = readRequiredList(dir, "train", numMolecules);
  if (args.testMode && !args.validationMode) {
    if (!readIndexListFile(dir + "/test", numMolecules, lists.test)) std::cerr << "CANNOT OPEN test FILE" << std::endl;
    lists.validation = readRequiredList(dir, "validation", numMolecules);
  }
  if (args.validationMode) lists.validation = readRequiredList(dir, "validation", numMolecules);
  return lists;
}

}  // namespace

int runTrain(int argc, char** argv) {
  const TrainArgs args = parseTrainArgs(argc, argv);
  const myOptions options = readOptions(args);
  const std::unique_ptr<DataSet> data = loadDataSet(args, options);
  const RunLists lists = readLists(args, data->numMolecules);
  refuseFlatLogP(*data, lists.train, options);
  return runTrainingSequence(args, options, *data, lists.train, lists.validation, lists.test);
}
