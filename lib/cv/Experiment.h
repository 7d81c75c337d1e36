#pragma once
// One cross-validation experiment: the test identifier T under test/ of the
// experiment directory, its data set name, folds and models. `split` writes
// the description to test/T/experiment; the other commands read it back.

#include <cstdint>
#include <string>
#include <vector>

namespace tarnel {

struct Experiment {
  std::string dir = ".";  // the trainer's working directory: holds data/ and test/
  std::string test;       // test identifier T
  std::string data;       // data set name, read by the trainer from data/<name>
  int folds = 0;
  int models = 0;
  int molecules = 0;
  std::uint64_t seed = 0;
  double validationShare = 0.0;
  // What split recorded of its inputs (see InputChecksums.h): SHA-256 digests,
  // empty when the description predates them. Descriptions of an earlier
  // version hold 64-bit checksums of another kind instead (datasum, listsum):
  // they are read, and only the data set's size is checked against them.
  std::uint64_t dataBytes = 0;
  std::string dataSha256;
  std::vector<std::string> listSha256;  // in the order of listFiles()
  bool earlierChecksums = false;

  // Paths relative to dir, as the trainer builds them.
  std::string testDir() const { return "test/" + test; }
  std::string foldDir(int f) const { return testDir() + "/fold" + std::to_string(f); }
  std::string modelDir(int f, int m) const { return foldDir(f) + "/model" + std::to_string(m); }
  std::string descriptionPath() const { return testDir() + "/experiment"; }
  // dir + "/" + a relative path.
  std::string at(const std::string& relative) const { return dir + "/" + relative; }
};

// The file each training run's standard output and error go to.
inline const char* kTrainLogName = "tarnelTrain.log";

// Test identifiers become one directory level: letters, digits, '.', '_', '-'
// only, and not "." or "..", so they cannot leave test/ nor need quoting; no
// leading '-', which the trainer would read as an option.
void checkTestIdentifier(const std::string& test);
// Data set names are paths under data/: no absolute path, no ".." part.
void checkDataName(const std::string& name);

void writeExperiment(const Experiment& e);
// Reads dir/test/<test>/experiment; throws tarnel::Error if absent or malformed.
Experiment readExperiment(const std::string& dir, const std::string& test);

}  // namespace tarnel
