#pragma once
// Writes a file so that a reader sees either the old complete file or the new
// complete one, never a part: the text goes to a temporary file in the same
// directory, and commit() flushes it, closes it and renames it into place.
//
// The temporary file is created new and exclusive under a name of its own
// (".<name>.tarnel-<pid>-<n>.tmp"), so an existing file or symlink of any name
// is never opened, followed or overwritten by it; it is removed on failure.
//
// A path that names a symlink is written where the link points (the link
// stays); a FIFO or a character device (/dev/null, a terminal) is written in
// place, never replaced; any other kind of file that is not a regular file,
// and a link to nothing, is refused (isOpen() is false).

#include <fstream>
#include <string>

class AtomicFile {
 public:
  // Creates and opens the temporary file; isOpen() tells whether that worked.
  explicit AtomicFile(std::string path, std::ios::openmode mode = std::ios::out);
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;
  // Removes the temporary file when commit() was not reached.
  ~AtomicFile();

  bool isOpen() const { return out_.is_open(); }
  std::ofstream& stream() { return out_; }
  const std::string& path() const { return path_; }
  // The temporary file's path (empty when it could not be created).
  const std::string& temporaryPath() const { return temp_; }

  // Removes the temporary files a killed writer left in `directory`: entries
  // named as this class names them whose process no longer runs. Call it while
  // holding the directory's lock.
  static void removeStaleTemporaries(const std::string& directory);

  // Flushes, closes and renames into place. A failed write, close or rename
  // (a full disk, say) throws Fatal naming the file; the old file stays. The
  // stream may already have been closed by a writer that closes what it
  // writes; its failure state still counts.
  void commit();

 private:
  void createTemporary(std::ios::openmode mode);
  void removeTemporary();

  std::string path_;
  std::string target_;  // path_, or where its symlink points
  std::string temp_;
  std::ofstream out_;
  bool opened_ = false;
  bool inPlace_ = false;
  bool committed_ = false;
};
