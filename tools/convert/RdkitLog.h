#pragma once
// Catches what the chemistry library logs while it parses one molecule, so a
// refused molecule gets one line with the library's reason instead of the
// library's own multi-line log on standard error.

#include <memory>
#include <sstream>
#include <string>

class RdkitLogCapture {
 public:
  RdkitLogCapture();   // routes the library's error and warning logs here
  ~RdkitLogCapture();  // gives the library its logs back
  RdkitLogCapture(const RdkitLogCapture&) = delete;
  RdkitLogCapture& operator=(const RdkitLogCapture&) = delete;

  // The first message logged since the last clear(), without its time stamp;
  // empty when nothing was logged.
  std::string firstMessage() const;
  void clear();

 private:
  struct Saved;
  std::ostringstream text_;
  std::unique_ptr<Saved> saved_;
};

// Silences the library's error and warning logs while it lives, so molecules
// may be converted in several threads at once (a log stream is not safe to
// share); the reasons for refusals travel in exceptions, not in the logs.
class RdkitLogPause {
 public:
  RdkitLogPause();
  ~RdkitLogPause();
  RdkitLogPause(const RdkitLogPause&) = delete;
  RdkitLogPause& operator=(const RdkitLogPause&) = delete;

 private:
  bool errorWasOn_ = false, warningWasOn_ = false;
};
