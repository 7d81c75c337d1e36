#include "trainArgs.h"

#include <climits>
#include <cstdlib>
#include <cstring>

#include "General.h"

const char* const trainUsage = "USAGE: ./tarnelTrain -d dataset -t testID -f fold -m model -vl -tsval -restart epoch";

std::string TrainArgs::testDirectory() const {
  return experimentDirectory.empty() ? "test/" + testId : experimentDirectory;
}

std::string TrainArgs::foldDirectory() const { return testDirectory() + "/fold" + std::to_string(fold); }

std::string TrainArgs::modelDirectory() const { return foldDirectory() + "/model" + std::to_string(model); }

std::string TrainArgs::optionsPath() const {
  return testDirectory() + "/fold0/model" + std::to_string(model) + "/myOptions";
}

int leadingInteger(const char* text) {
  const long value = std::strtol(text, nullptr, 10);
  if (value > INT_MAX) return INT_MAX;
  if (value < INT_MIN) return INT_MIN;
  return static_cast<int>(value);
}

namespace {

bool isValueFlag(const char* arg) {
  return !std::strcmp(arg, "-d") || !std::strcmp(arg, "-t") || !std::strcmp(arg, "-f") || !std::strcmp(arg, "-m") ||
         !std::strcmp(arg, "-restart");
}

// Every argument after the program name is a flag or the value of the flag
// before it; anything else (a misspelt flag) is a usage error, not ignored.
void refuseUnknownArguments(int argc, const char* const* argv) {
  for (int i = 1; i < argc; ++i) {
    const bool flag = isValueFlag(argv[i]) || !std::strcmp(argv[i], "-vl") || !std::strcmp(argv[i], "-tsval");
    if (!flag && !isValueFlag(argv[i - 1])) fatal(std::string(trainUsage) + "\n");
  }
}

}  // namespace

TrainArgs parseTrainArgs(int argc, const char* const* argv) {
  if (argc - 1 < 8) fatal(std::string(trainUsage) + "\n");
  refuseUnknownArguments(argc, argv);
  TrainArgs args;
  // Each argument is compared with the flags in its own turn, even when it is also the
  // value of the flag before it.
  for (int i = 0; i < argc; ++i) {
    const char* arg = argv[i];
    const bool hasValue = i + 1 < argc;
    const char* value = hasValue ? argv[i + 1] : nullptr;
    if (isValueFlag(arg) && !hasValue) fatal(std::string(trainUsage) + "\n");
    if (!std::strcmp(arg, "-d")) args.dataset = value;
    else if (!std::strcmp(arg, "-t")) args.testId = value;
    else if (!std::strcmp(arg, "-f")) args.fold = leadingInteger(value);
    else if (!std::strcmp(arg, "-m")) args.model = leadingInteger(value);
    else if (!std::strcmp(arg, "-restart")) {
      args.restart = true;
      args.restartEpoch = leadingInteger(value);
    } else if (!std::strcmp(arg, "-vl")) {
      args.validationMode = true;
    } else if (!std::strcmp(arg, "-tsval")) {
      args.testMode = true;
      args.validationMode = false;
    }
  }
  if (args.dataset.empty() || args.testId.empty() || args.model < 0 || args.fold < 0 || args.restartEpoch < 0)
    fatal(trainUsage);
  return args;
}
