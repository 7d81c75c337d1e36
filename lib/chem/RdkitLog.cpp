#include "RdkitLog.h"

#include <RDGeneral/RDLog.h>

#include <algorithm>
#include <iostream>
#include <memory>
#include <mutex>
#include <vector>

namespace tarnel {

namespace {

// This thread's routes, innermost last: a capture's text, or null for a pause.
std::vector<std::ostringstream*>& routes() {
  thread_local std::vector<std::ostringstream*> stack;
  return stack;
}

// Writes what a thread logs to that thread's innermost route. It keeps no
// state of its own, so threads writing at once do not meet in it.
class ThreadRoutedBuffer : public std::streambuf {
 protected:
  std::streamsize xsputn(const char* text, std::streamsize n) override {
    const std::vector<std::ostringstream*>& stack = routes();
    if (stack.empty())
      std::cerr.write(text, n);
    else if (stack.back() != nullptr)
      stack.back()->write(text, n);
    return n;
  }
  int_type overflow(int_type c) override {
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    const char one = traits_type::to_char_type(c);
    xsputn(&one, 1);
    return c;
  }
  int sync() override {
    if (routes().empty()) std::cerr.flush();
    return 0;
  }
};

class ThreadRoutedStream : public std::ostream {
 public:
  ThreadRoutedStream() : std::ostream(nullptr) { rdbuf(&buffer_); }

 private:
  ThreadRoutedBuffer buffer_;
};

RDLogger routedLogger() {
  // The logger owns its stream (and deletes it when the library ends).
  return std::make_shared<boost::logging::rdLogger>(std::make_unique<ThreadRoutedStream>().release(), true);
}

bool isRouted(const RDLogger& log) { return log && dynamic_cast<ThreadRoutedStream*>(log->dp_dest) != nullptr; }

// Routes the library's error and warning logs, once; again only if something
// else in the process (the library's Python module, say) replaced them since.
// Replaced loggers are kept alive: a thread may still be writing to one.
void routeLibraryLogs() {
  static std::mutex routing;
  static std::once_flag initialised;
  std::call_once(initialised, [] { RDLog::InitLogs(); });
  if (isRouted(rdErrorLog) && isRouted(rdWarningLog)) return;
  const std::lock_guard<std::mutex> hold(routing);
  static std::vector<RDLogger> replaced;
  static const RDLogger error = routedLogger(), warning = routedLogger();
  if (!isRouted(rdErrorLog)) {
    replaced.push_back(rdErrorLog);
    rdErrorLog = error;
  }
  if (!isRouted(rdWarningLog)) {
    replaced.push_back(rdWarningLog);
    rdWarningLog = warning;
  }
}

void pushRoute(std::ostringstream* route) {
  routeLibraryLogs();
  routes().push_back(route);
}

// Routes end in any order (a reader and its caller's capture, say); each
// removes its own entry.
void popRoute(const std::ostringstream* route) {
  std::vector<std::ostringstream*>& stack = routes();
  const auto at = std::find(stack.rbegin(), stack.rend(), route);
  if (at != stack.rend()) stack.erase(std::next(at).base());
}

}  // namespace

RdkitLogCapture::RdkitLogCapture() { pushRoute(&text_); }

RdkitLogCapture::~RdkitLogCapture() { popRoute(&text_); }

std::string RdkitLogCapture::firstMessage() const {
  std::istringstream lines(text_.str());
  std::string line;
  while (std::getline(lines, line)) {
    // Messages start with a "[hh:mm:ss] " stamp, which would make output
    // differ from run to run.
    if (!line.empty() && line[0] == '[') {
      const std::size_t close = line.find("] ");
      if (close != std::string::npos) line.erase(0, close + 2);
    }
    const std::size_t start = line.find_first_not_of(" \t");
    if (start != std::string::npos) return line.substr(start);
  }
  return "";
}

void RdkitLogCapture::discard() {
  text_.str("");
  text_.clear();
}

RdkitLogPause::RdkitLogPause() { pushRoute(nullptr); }

RdkitLogPause::~RdkitLogPause() { popRoute(nullptr); }

}  // namespace tarnel
