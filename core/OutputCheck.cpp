#include "OutputCheck.h"

#include <cerrno>
#include <cstring>
#include <iostream>

#include "General.h"

void checkWritten(std::ostream& out, const std::string& name) {
  const bool failedEarlier = !out.good();
  errno = 0;
  out.flush();
  if (!failedEarlier && out.good()) return;
  int error = errno;
  if (failedEarlier) {
    // The write that failed is long past and its reason gone: one more flush
    // of what is still buffered tells it again.
    out.clear();
    errno = 0;
    out << ' ' << std::flush;
    error = out.good() ? 0 : errno;
  }
  fatal("CANNOT WRITE " + name + ": " + (error != 0 ? std::strerror(error) : "write failed") + "\n");
}

void checkStandardOutput() { checkWritten(std::cout, "standard output"); }
