#pragma once
// Catches what the chemistry library logs while it parses one molecule, so a
// refused molecule gets one line with the library's reason instead of the
// library's own multi-line log on standard error.
//
// The library's error and warning logs are process-wide; they are routed once,
// for good, to a stream that sends each thread's messages where that thread
// asked (its innermost capture or pause, else standard error). Captures and
// pauses only change the calling thread's route, so molecules may be parsed on
// several threads at once, each with its own messages.

#include <sstream>
#include <string>

namespace tarnel {

// Captures and pauses belong to the thread that made them and end on it.
class RdkitLogCapture {
 public:
  RdkitLogCapture();   // routes this thread's library messages here
  ~RdkitLogCapture();  // gives them back to the route before
  RdkitLogCapture(const RdkitLogCapture&) = delete;
  RdkitLogCapture& operator=(const RdkitLogCapture&) = delete;

  // The first message logged since the last discard(), without its time stamp;
  // empty when nothing was logged.
  std::string firstMessage() const;
  void discard();

 private:
  std::ostringstream text_;
};

// Drops this thread's library messages while it lives (the reasons for
// refusals travel in exceptions, not in the logs).
class RdkitLogPause {
 public:
  RdkitLogPause();
  ~RdkitLogPause();
  RdkitLogPause(const RdkitLogPause&) = delete;
  RdkitLogPause& operator=(const RdkitLogPause&) = delete;
};

}  // namespace tarnel
