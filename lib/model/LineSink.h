#pragma once
// A stream for one training run's text: every line goes to its log file and,
// when asked, whole lines to a shared stream (under a lock, so lines of runs in
// other threads never interleave). Lines that end an epoch are counted.

#include <atomic>
#include <fstream>
#include <mutex>
#include <ostream>
#include <streambuf>
#include <string>

#include "NullStream.h"

namespace tarnel {

class LineSink : public std::streambuf {
 public:
  // `shared` and `epochs` may be null.
  LineSink(const std::string& logPath, std::ostream* shared, std::string prefix, std::atomic<long>* epochs);
  bool isOpen() const { return log_.is_open(); }
  // Writes what is left of an unfinished line; false when the log could not be written.
  bool finish();

 protected:
  int overflow(int c) override;
  std::streamsize xsputn(const char* s, std::streamsize n) override;

 private:
  void endLine();
  std::ofstream log_;
  std::ostream* shared_;
  std::string prefix_, line_;
  std::atomic<long>* epochs_;
};

// The lock every LineSink takes to write to its shared stream.
std::mutex& sharedStreamLock();

}  // namespace tarnel

using tarnel::NullStream;
