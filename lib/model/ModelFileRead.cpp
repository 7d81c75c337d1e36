#include "ModelFileRead.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "General.h"

namespace tarnel {

std::string readModelFile(const std::string& dir, const std::string& relative) {
  namespace fs = std::filesystem;
  const std::string path = dir + "/" + relative;
  std::error_code ec;
  const fs::path root = fs::canonical(dir, ec);
  if (ec) fatal("cannot open the model directory " + dir + ": " + ec.message() + "\n");
  const fs::path real = fs::canonical(path, ec);
  if (ec) fatal("cannot open " + path + ": " + ec.message() + "\n");
  // A link may point elsewhere in the directory, never out of it: a model
  // copied or pickled carries only its own files.
  const fs::path inside = real.lexically_relative(root);
  if (inside.empty() || *inside.begin() == "..")
    fatal(path + " leads outside the model directory " + dir + "; a model holds only its own files\n");
  // Opened without waiting (a FIFO would block), then checked on the open file.
  const int fd = ::open(real.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) fatal("cannot open " + path + "\n");
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    fatal(path + " is not a regular file; a model holds only regular files\n");
  }
  std::string text;
  char buffer[65536];
  for (;;) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got == 0) break;
    if (got < 0) {
      ::close(fd);
      fatal("error while reading " + path + "\n");
    }
    text.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(fd);
  return text;
}

}  // namespace tarnel
