#pragma once
// A self-contained model directory: the manifest and, per seed model k, the
// trainer's own files in fold0/model<k>/ (so `tarnelPredict -md DIR -f 0 -m k`
// reads each of them). Every path in it is relative to the directory.

#include <map>
#include <string>
#include <vector>

#include "ModelManifest.h"

namespace tarnel {

// "fold0/model<k>", relative to the model directory.
std::string seedModelPath(int k);
// The files seed model k predicts with (options, vocabulary, child slots, bounds,
// kept epochs and their weight pairs), relative to the model directory.
std::vector<std::string> seedModelFiles(int k, const SeedModel& model);
// Seed model k's own trees (treesLearned): treesFileNames(targets) in its folder.
std::vector<std::string> seedTreesFiles(int k, int targets);
// Every trees file the manifest's options call for: the head's at the top,
// or with treesLearned each seed model's, in seed order; none without a head.
std::vector<std::string> treesFiles(const Manifest& m);

// A checked model directory: the manifest and the text of every file it lists.
struct CheckedModelDirectory {
  Manifest manifest;
  std::map<std::string, std::string> texts;  // by path relative to the directory
};

// Loads the manifest and checks the directory against it: every seed model's
// myOptions, totalAtoms, MAX_CHILDREN, bound and models files say what the
// manifest says, and every listed file has its checksum. Throws Fatal naming
// the first file that does not. Reads only the manifest and the files it
// lists, each once, each a regular file inside the directory.
CheckedModelDirectory readModelDirectory(const std::string& dir);
Manifest openModelDirectory(const std::string& dir);

}  // namespace tarnel
