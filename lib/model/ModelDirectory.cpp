#include "ModelDirectory.h"
#include "TreesHead.h"

#include <algorithm>
#include <fstream>
#include <set>
#include <sstream>

#include "General.h"
#include "Sha256.h"
#include "TextFiles.h"

namespace tarnel {

namespace {

[[noreturn]] void mismatch(const std::string& path, const std::string& what) {
  fatal(path + " does not match the model directory's manifest: " + what + "\n");
}

}  // namespace

std::vector<std::string> seedModelFiles(int k, const SeedModel& model) {
  const std::string dir = seedModelPath(k) + "/";
  std::vector<std::string> files = {dir + "myOptions", dir + "totalAtoms", dir + "MAX_CHILDREN", dir + "bound",
                                    dir + "models"};
  for (int e : model.keptEpochs) {
    files.push_back(dir + "ONN" + std::to_string(e));
    files.push_back(dir + "MNN" + std::to_string(e));
  }
  return files;
}

namespace {

void checkSeedModel(const std::string& root, int k, const Manifest& m) {
  const std::string dir = root + "/" + seedModelPath(k) + "/";
  tarnel::ModelOptions options = m.options;
  options.seed = m.models[k].seed;
  if (readWholeFile(dir + "myOptions") != modelOptionsText(options)) mismatch(dir + "myOptions", "other options");
  if (wordsOf(readWholeFile(dir + "totalAtoms")) != m.vocabulary) mismatch(dir + "totalAtoms", "another vocabulary");
  if (wordsOf(readWholeFile(dir + "MAX_CHILDREN")) != std::vector<std::string>{std::to_string(m.maxChildren)})
    mismatch(dir + "MAX_CHILDREN", "another child-slot count");
  std::vector<std::string> bounds = {"6"};
  for (double b : m.bounds) bounds.push_back(shortestDecimal(b));
  if (wordsOf(readWholeFile(dir + "bound")) != bounds) mismatch(dir + "bound", "other bounds");
  std::vector<std::string> epochs;
  for (int e : m.models[k].keptEpochs) epochs.push_back(std::to_string(e));
  if (wordsOf(readWholeFile(dir + "models")) != epochs) mismatch(dir + "models", "other kept epochs");
}

}  // namespace

std::string seedModelPath(int k) { return "fold0/model" + std::to_string(k); }

Manifest openModelDirectory(const std::string& dir) {
  const Manifest m = loadManifest(dir);
  const std::string manifestPath = dir + "/" + kManifestName;
  if (m.options.ONN_OUTPUTS_NUMBER != 1) fatal(manifestPath + ": ONN_OUTPUTS_NUMBER must be 1\n");
  std::set<std::string> needed;
  for (std::size_t k = 0; k < m.models.size(); ++k) {
    if (m.models[k].keptEpochs.empty()) fatal(manifestPath + ": model " + std::to_string(k) + " keeps no epoch\n");
    for (const std::string& f : seedModelFiles(static_cast<int>(k), m.models[k])) needed.insert(f);
  }
  if (m.options.treesHead != 0) needed.insert(kTreesFileName);
  std::set<std::string> listed;
  for (const auto& file : m.files) listed.insert(file.first);
  for (const std::string& f : needed)
    if (listed.count(f) == 0) fatal(manifestPath + ": no checksum for " + f + "\n");
  for (const auto& file : m.files)
    if (sha256File(dir + "/" + file.first) != file.second)
      fatal(dir + "/" + file.first + " has changed since the model was trained (its SHA-256 is not the manifest's)\n");
  for (std::size_t k = 0; k < m.models.size(); ++k) checkSeedModel(dir, static_cast<int>(k), m);
  return m;
}

}  // namespace tarnel
