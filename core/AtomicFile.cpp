#include "AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <dirent.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "General.h"

namespace {

std::atomic<unsigned> temporaryCounter{0};

// ".<name>.tarnel-<pid>-<n>.tmp" beside `path`: no user file is expected to be
// called that, and the process id and counter keep concurrent writers apart.
std::string temporaryName(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  const std::string directory = slash == std::string::npos ? "" : path.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  return directory + "." + name + ".tarnel-" + std::to_string(getpid()) + "-" +
         std::to_string(temporaryCounter.fetch_add(1)) + ".tmp";
}

// The writer's process id of a temporary file name, or 0 for any other name.
pid_t writerOf(const std::string& name) {
  const std::string marker = ".tarnel-";
  if (name.empty() || name[0] != '.' || name.size() < 4 || name.compare(name.size() - 4, 4, ".tmp") != 0) return 0;
  const std::size_t at = name.rfind(marker);
  if (at == std::string::npos) return 0;
  long pid = 0;
  std::size_t i = at + marker.size();
  for (; i < name.size() && name[i] >= '0' && name[i] <= '9' && pid < 100000000; ++i) pid = pid * 10 + (name[i] - '0');
  if (i == at + marker.size() || i >= name.size() || name[i] != '-') return 0;
  return static_cast<pid_t>(pid);
}

}  // namespace

void AtomicFile::removeStaleTemporaries(const std::string& directory) {
  DIR* listing = ::opendir(directory.c_str());
  if (listing == nullptr) return;
  while (const dirent* entry = ::readdir(listing)) {
    const pid_t writer = writerOf(entry->d_name);
    if (writer <= 0) continue;
    if (writer == ::getpid() || ::kill(writer, 0) == 0 || errno != ESRCH) continue;  // still running
    std::remove((directory + "/" + entry->d_name).c_str());
  }
  ::closedir(listing);
}

AtomicFile::AtomicFile(std::string path, std::ios::openmode mode) : path_(std::move(path)), target_(path_) {
  struct stat named {};
  if (::lstat(path_.c_str(), &named) == 0 && S_ISLNK(named.st_mode)) {
    const std::unique_ptr<char, void (*)(void*)> resolved(::realpath(path_.c_str(), nullptr), std::free);
    if (resolved == nullptr) return;  // a link to nothing
    target_ = resolved.get();
  }
  struct stat target {};
  if (::stat(target_.c_str(), &target) == 0 && !S_ISREG(target.st_mode) && !S_ISDIR(target.st_mode)) {
    // Renaming over a FIFO or a device would replace the node, not feed it.
    if (!S_ISFIFO(target.st_mode) && !S_ISCHR(target.st_mode)) return;
    out_.open(target_, mode | std::ios::out);
    opened_ = inPlace_ = out_.is_open();
    return;
  }
  createTemporary(mode);
}

void AtomicFile::createTemporary(std::ios::openmode mode) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string candidate = temporaryName(target_);
    // O_EXCL creates a new file or fails: a name that already exists (a file,
    // or a symlink, which O_EXCL never follows) is left alone.
    const int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return;
    }
    struct stat created {};
    const bool statted = ::fstat(fd, &created) == 0;
    temp_ = candidate;
    out_.open(temp_, mode | std::ios::out | std::ios::trunc);
    // The stream must have opened the file just created, not a name put in its
    // place in between.
    struct stat named {};
    const bool same = statted && out_.is_open() && ::lstat(temp_.c_str(), &named) == 0 &&
                      S_ISREG(named.st_mode) && named.st_dev == created.st_dev &&
                      named.st_ino == created.st_ino;
    ::close(fd);
    if (!same) {
      if (out_.is_open()) out_.close();
      // Only a file this object created is removed.
      if (statted && ::lstat(temp_.c_str(), &named) == 0 && named.st_ino == created.st_ino &&
          named.st_dev == created.st_dev)
        std::remove(temp_.c_str());
      temp_.clear();
      return;
    }
    opened_ = true;
    return;
  }
}

void AtomicFile::removeTemporary() {
  if (!temp_.empty()) std::remove(temp_.c_str());
}

AtomicFile::~AtomicFile() {
  if (!committed_) {
    if (out_.is_open()) out_.close();
    removeTemporary();
  }
}

void AtomicFile::commit() {
  if (!opened_) fatal("CANNOT WRITE " + path_ + "\n");
  errno = 0;
  if (out_.is_open()) out_.flush();
  const bool writeFailed = out_.fail();
  if (out_.is_open()) out_.close();
  if (writeFailed || out_.fail()) {
    const std::string reason = errno != 0 ? std::strerror(errno) : "write failed";
    removeTemporary();
    committed_ = true;
    fatal("CANNOT WRITE " + path_ + ": " + reason + "\n");
  }
  if (inPlace_) {
    committed_ = true;
    return;
  }
  if (std::rename(temp_.c_str(), target_.c_str()) != 0) {
    const std::string reason = std::strerror(errno);
    removeTemporary();
    committed_ = true;
    fatal("CANNOT WRITE " + path_ + ": " + reason + "\n");
  }
  committed_ = true;
}
