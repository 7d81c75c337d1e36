#include "TrainRuns.h"

#include <deque>
#include <filesystem>
#include <fstream>

#include "Error.h"
#include "DirectoryLock.h"
#include "Spawn.h"

namespace tarnel {

namespace fs = std::filesystem;

std::string findTrainProgram(const std::string& requested) {
  if (!requested.empty()) {
    const std::string path = resolveExecutable(requested);
    if (path.empty()) throw tarnel::Error("training program not found or not executable: " + requested);
    return path;
  }
  const std::string own = ownDirectory();
  if (!own.empty()) {
    const std::string beside = resolveExecutable(own + "/tarnelTrain");
    if (!beside.empty()) return beside;
  }
  const std::string inPath = resolveExecutable("tarnelTrain");
  if (inPath.empty()) throw tarnel::Error("tarnelTrain not found beside tarnelCV nor in PATH; give --train-exe PATH");
  return inPath;
}

std::vector<std::string> trainArguments(const Experiment& e, int fold, int model) {
  return {"tarnelTrain", "-d", e.data, "-t", e.test, "-f", std::to_string(fold), "-m", std::to_string(model),
          "-tsval"};
}

void clearModelDirectory(const std::string& path) {
  std::error_code ec;
  for (const fs::directory_entry& entry : fs::directory_iterator(path, ec)) {
    // A symbolic link is removed as a link, whatever it points to (or if it
    // points nowhere): left in place, the trainer would write through it.
    std::error_code statusError;
    const fs::file_type type = entry.symlink_status(statusError).type();
    // The trainer's lock file stays: removed while a trainer holds it, a second
    // trainer could lock a new file of the same name.
    const fs::path name = entry.path().filename();
    if (name == "myOptions" || name == DirectoryLock::fileName || statusError ||
        (type != fs::file_type::regular && type != fs::file_type::symlink))
      continue;
    std::error_code removeError;
    fs::remove(entry.path(), removeError);
    if (removeError) throw tarnel::Error("cannot remove " + entry.path().string() + ": " + removeError.message());
  }
  if (ec) throw tarnel::Error("cannot read model directory " + path + ": " + ec.message());
}

std::string lastLines(const std::string& path, int n) {
  std::ifstream in(path);
  std::deque<std::string> lines;
  std::string line;
  while (std::getline(in, line)) {
    lines.push_back(line);
    if (static_cast<int>(lines.size()) > n) lines.pop_front();
  }
  std::string text;
  for (const std::string& l : lines) text += "    " + l + "\n";
  return text;
}

}  // namespace tarnel
