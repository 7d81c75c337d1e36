#include "DirectoryLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "General.h"

namespace {

std::string holderOf(int fd) {
  char text[32] = {};
  const ssize_t n = ::pread(fd, text, sizeof text - 1, 0);
  std::string pid;
  for (ssize_t i = 0; i < n && text[i] >= '0' && text[i] <= '9'; ++i) pid += text[i];
  return pid.empty() ? "(unknown: it has not written its id yet)" : pid;
}

}  // namespace

DirectoryLock::DirectoryLock(const std::string& directory) {
  const std::string path = directory + "/" + fileName;
  // O_NOFOLLOW: a symlink planted as the lock file is refused, not written through.
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0666);
  if (fd < 0) {
    if (errno == ENOENT || errno == ENOTDIR) return;
    fatal("CANNOT LOCK " + directory + ": " + path + ": " + std::strerror(errno) + "\n");
  }
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int error = errno;
    const std::string holder = error == EWOULDBLOCK ? holderOf(fd) : "";
    ::close(fd);
    if (error == EWOULDBLOCK)
      fatal("CANNOT LOCK " + directory + ": process " + holder + " is writing it (it holds " + path + ")\n");
    fatal("CANNOT LOCK " + directory + ": " + path + ": " + std::strerror(error) + "\n");
  }
  const std::string pid = std::to_string(::getpid()) + "\n";
  if (::ftruncate(fd, 0) != 0 || ::pwrite(fd, pid.data(), pid.size(), 0) != static_cast<ssize_t>(pid.size())) {
    const std::string reason = std::strerror(errno);
    ::close(fd);
    fatal("CANNOT LOCK " + directory + ": cannot write " + path + ": " + reason + "\n");
  }
  fd_ = fd;
}

DirectoryLock::~DirectoryLock() {
  if (fd_ < 0) return;
  // A finished run leaves an empty lock file, so that two identical runs leave
  // identical directories; only a run that was killed leaves its id behind.
  [[maybe_unused]] const int emptied = ::ftruncate(fd_, 0);
  ::close(fd_);
}
