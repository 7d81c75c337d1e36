#pragma once
// An exclusive advisory lock on a directory that one run writes (a model
// directory, an experiment): flock() on the file "lock" inside it, which holds
// the process id of the holder while it is held (empty afterwards). The kernel
// releases the lock when the holder ends, however it ends; the file itself stays.

#include <string>

class DirectoryLock {
 public:
  static constexpr const char* fileName = "lock";

  // Takes the lock without waiting. Held by another process (or another lock
  // object of this one): throws Fatal naming the holder's process id. A
  // directory that does not exist leaves the lock not held (held() false), so
  // the caller reports the missing directory in its own words; any other
  // failure throws Fatal.
  explicit DirectoryLock(const std::string& directory);
  ~DirectoryLock();
  DirectoryLock(const DirectoryLock&) = delete;
  DirectoryLock& operator=(const DirectoryLock&) = delete;

  bool held() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};
