#pragma once
// The training program's command line: which data set, experiment, fold and model, and
// which mode to run.

#include <string>

extern const char* const trainUsage;

struct TrainArgs {
  std::string dataset;  // file name under ./data/
  std::string testId;
  int fold = -1;
  int model = -1;
  bool validationMode = false;  // -vl
  bool testMode = false;        // -tsval
  bool restart = false;
  int restartEpoch = 0;
  // The directory that holds the folds; empty means test/<testId> under the working
  // directory. Set by programs that train in-process into a directory of their own.
  std::string experimentDirectory;

  // Every run directory lies under experimentDirectory, by default "test/" + testId.
  std::string testDirectory() const;   // test/T
  std::string foldDirectory() const;   // test/T/foldF
  std::string modelDirectory() const;  // test/T/foldF/modelM (no trailing slash)
  std::string optionsPath() const;     // test/T/fold0/modelM/myOptions, always fold 0
};

// Parses the arguments (argv[0] included in the scan). Usage errors, among them an
// argument that is neither a flag nor the value of the flag before it, throw Fatal
// with the usage text.
TrainArgs parseTrainArgs(int argc, const char* const* argv);

// Leading decimal integer of a text, as C's atoi reads it (0 when there are no digits),
// clamped to the int range.
int leadingInteger(const char* text);
