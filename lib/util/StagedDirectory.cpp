/*
 * Makes a fresh directory under a hidden name in the target's own parent directory and later
 * renames it into the target's place. The constructor refuses unusable targets before it creates
 * anything. commit() renames, swaps or first moves the old directory aside, and sets the flag that
 * keeps the destructor from deleting the staged tree.
 */
#include "StagedDirectory.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "General.h"

namespace tarnel {

namespace {

std::atomic<unsigned> stagedCounter{0};

// ".<name>.tarnel-<pid>-<n>.<what>" beside `target`, as AtomicFile names its temporaries.
std::string besideTarget(const std::string& target, const char* what) {
  // The target "out/run" splits into "out/" and "run" and gives a name such as
  // "out/.run.tarnel-812-0.tmp". The counter keeps names within one process apart.
  const std::size_t slash = target.rfind('/');
  const std::string directory = slash == std::string::npos ? "" : target.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
  return directory + "." + name + ".tarnel-" + std::to_string(::getpid()) + "-" +
         std::to_string(stagedCounter.fetch_add(1)) + "." + what;
}

// Errors are dropped because this runs in the destructor and after a finished replacement, where a
// failure could no longer undo anything.
void removeTree(const std::string& path) {
  std::error_code ignored;
  std::filesystem::remove_all(path, ignored);
}

}  // namespace

StagedDirectory::StagedDirectory(std::string target) : target_(std::move(target)) {
  while (target_.size() > 1 && target_.back() == '/') target_.pop_back();
  const std::size_t slash = target_.rfind('/');
  const std::string name = slash == std::string::npos ? target_ : target_.substr(slash + 1);
  // Trailing slashes are gone by now, so "out/" passes as "out", while "/" keeps its slash and is
  // refused for its empty name.
  if (name.empty() || name == "." || name == "..") fatal("cannot replace the directory " + target_ + "; name a new one\n");
  struct stat existing {};
  if (::stat(target_.c_str(), &existing) == 0 && !S_ISDIR(existing.st_mode))
    fatal(target_ + " exists and is not a directory\n");
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string candidate = besideTarget(target_, "tmp");
    if (::mkdir(candidate.c_str(), 0777) == 0) {
      staged_ = candidate;
      return;
    }
    // A name already taken is worth another attempt, since the counter changes it; any other error
    // would only repeat.
    if (errno != EEXIST) fatal("cannot create a directory beside " + target_ + ": " + std::strerror(errno) + "\n");
  }
  fatal("cannot create a directory beside " + target_ + "\n");
}

StagedDirectory::~StagedDirectory() {
  if (!committed_) removeTree(staged_);
}

void StagedDirectory::commit() {
  struct stat existing {};
  if (::lstat(target_.c_str(), &existing) != 0) {
    if (std::rename(staged_.c_str(), target_.c_str()) != 0)
      fatal("cannot write " + target_ + ": " + std::strerror(errno) + "\n");
    committed_ = true;
    return;
  }
  // One step where the system can swap two names; else the old directory is
  // moved aside first, and back when the new one cannot take its place.
  if (::renameat2(AT_FDCWD, staged_.c_str(), AT_FDCWD, target_.c_str(), RENAME_EXCHANGE) == 0) {
    committed_ = true;
    removeTree(staged_);  // now the old one
    return;
  }
  const std::string old = besideTarget(target_, "old");
  if (std::rename(target_.c_str(), old.c_str()) != 0)
    fatal("cannot replace " + target_ + ": " + std::strerror(errno) + "\n");
  if (std::rename(staged_.c_str(), target_.c_str()) != 0) {
    // The reason is saved before the old directory is moved back, because that rename may
    // overwrite errno.
    const std::string reason = std::strerror(errno);
    std::rename(old.c_str(), target_.c_str());
    fatal("cannot replace " + target_ + ": " + reason + "\n");
  }
  committed_ = true;
  removeTree(old);
}

}  // namespace tarnel
