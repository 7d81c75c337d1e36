#pragma once
// An output directory replaced whole: its files are written into a new
// directory beside it, which takes its place on commit() (the old one is then
// removed). Until then, and for good when commit() is not reached, the old
// directory (or its absence) stays as it was.

#include <string>

namespace tarnel {

class StagedDirectory {
 public:
  // Creates the new directory beside `target`; throws Fatal when it cannot,
  // or when `target` exists and is not a directory.
  explicit StagedDirectory(std::string target);
  ~StagedDirectory();  // removes the new directory when not committed
  StagedDirectory(const StagedDirectory&) = delete;
  StagedDirectory& operator=(const StagedDirectory&) = delete;

  // Where to write the files.
  const std::string& path() const { return staged_; }

  // Puts the new directory in the target's place; throws Fatal naming the
  // target when that fails (the old directory then stays).
  void commit();

 private:
  std::string target_, staged_;
  bool committed_ = false;
};

}  // namespace tarnel
