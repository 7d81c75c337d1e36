#include "ModelDirectory.h"
#include "TreesHead.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <fstream>
#include <set>
#include <sstream>

#include "General.h"
#include "ModelFileRead.h"
#include "Sha256.h"
#include "TextFiles.h"

namespace tarnel {

namespace {

[[noreturn]] void mismatch(const std::string& path, const std::string& what) {
  fatal(path + " does not match the model directory's manifest: " + what + "\n");
}

}  // namespace

// Five fixed files come first, then one ONN and MNN pair per kept epoch: for model 0 with epochs 3
// and 7 the list ends in ONN3, MNN3, ONN7 and MNN7, each under fold0/model0/.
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

std::vector<std::string> seedTreesFiles(int k, int targets) {
  std::vector<std::string> files;
  for (const std::string& name : treesFileNames(targets)) files.push_back(seedModelPath(k) + "/" + name);
  return files;
}

std::vector<std::string> treesFiles(const Manifest& m) {
  if (m.options.treesHead == 0) return {};
  const int targets = m.options.ONN_OUTPUTS_NUMBER;
  if (m.options.treesLearned == 0) return treesFileNames(targets);
  std::vector<std::string> files;
  for (std::size_t k = 0; k < m.models.size(); ++k)
    for (const std::string& f : seedTreesFiles(static_cast<int>(k), targets)) files.push_back(f);
  return files;
}

namespace {

void checkSeedModel(const std::string& root, int k, const Manifest& m,
                    const std::map<std::string, std::string>& texts) {
  const std::string relative = seedModelPath(k) + "/";
  const std::string dir = root + "/" + relative;
  const auto text = [&](const std::string& name) -> const std::string& { return texts.at(relative + name); };
  ModelOptions options = m.options;
  options.seed = m.models[k].seed;
  if (text("myOptions") != modelOptionsText(options)) mismatch(dir + "myOptions", "other options");
  if (wordsOf(text("totalAtoms")) != m.vocabulary) mismatch(dir + "totalAtoms", "another vocabulary");
  if (wordsOf(text("MAX_CHILDREN")) != std::vector<std::string>{std::to_string(m.maxChildren)})
    mismatch(dir + "MAX_CHILDREN", "another child-slot count");
  std::vector<std::string> bounds = {std::to_string(m.bounds.size())};
  for (double b : m.bounds) bounds.push_back(shortestDecimal(b));
  if (wordsOf(text("bound")) != bounds) mismatch(dir + "bound", "other bounds");
  std::vector<std::string> epochs;
  for (int e : m.models[k].keptEpochs) epochs.push_back(std::to_string(e));
  if (wordsOf(text("models")) != epochs) mismatch(dir + "models", "other kept epochs");
}

}  // namespace

std::string seedModelPath(int k) { return "fold0/model" + std::to_string(k); }

CheckedModelDirectory readModelDirectory(const std::string& dir) {
  CheckedModelDirectory checked;
  std::string manifestText;
  checked.manifest = loadManifest(dir, &manifestText);
  checked.texts[kManifestName] = std::move(manifestText);
  const Manifest& m = checked.manifest;
  const std::string manifestPath = dir + "/" + kManifestName;
  std::set<std::string> needed;
  for (std::size_t k = 0; k < m.models.size(); ++k) {
    if (m.models[k].keptEpochs.empty()) fatal(manifestPath + ": model " + std::to_string(k) + " keeps no epoch\n");
    for (const std::string& f : seedModelFiles(static_cast<int>(k), m.models[k])) needed.insert(f);
  }
  for (const std::string& f : treesFiles(m)) needed.insert(f);
  std::set<std::string> listed;
  for (const auto& file : m.files) listed.insert(file.first);
  for (const std::string& f : needed)
    if (listed.count(f) == 0) fatal(manifestPath + ": no checksum for " + f + "\n");
  // Only the listed files are read, each once: the text checked is the text used.
  for (const auto& file : m.files) {
    std::string text = readModelFile(dir, file.first);
    if (sha256Hex(text) != file.second)
      fatal(dir + "/" + file.first + " has changed since the model was trained (its SHA-256 is not the manifest's)\n");
    checked.texts[file.first] = std::move(text);
  }
  for (std::size_t k = 0; k < m.models.size(); ++k) checkSeedModel(dir, static_cast<int>(k), m, checked.texts);
  // The network reader opens the seed models' own files by name: anything it
  // would open that the manifest does not list must not be there.
  for (std::size_t k = 0; k < m.models.size(); ++k) {
    const std::string extensions = seedModelPath(static_cast<int>(k)) + "/extensions";
    std::error_code ec;
    if (listed.count(extensions) == 0 && std::filesystem::symlink_status(dir + "/" + extensions, ec).type() !=
                                              std::filesystem::file_type::not_found)
      fatal(dir + "/" + extensions + " is not listed in the manifest\n");
  }
  return checked;
}

Manifest openModelDirectory(const std::string& dir) { return readModelDirectory(dir).manifest; }

}  // namespace tarnel
