/*
 * Redirects or mutes RDKit's global error and warning loggers for the lifetime of an object, then
 * puts them back. The capture swaps in two loggers that share one text buffer, while the pause
 * keeps the existing loggers and only switches them off. As the loggers are global, objects whose
 * lifetimes overlap must end in the reverse order of their making.
 */
#include "RdkitLog.h"

#include <RDGeneral/RDLog.h>

struct RdkitLogCapture::Saved {
  RDLogger error, warning;
};

RdkitLogCapture::RdkitLogCapture() : saved_(std::make_unique<Saved>()) {
  // Must come before the saving, so that the loggers put back later are ones the library has set
  // up.
  RDLog::InitLogs();
  saved_->error = rdErrorLog;
  saved_->warning = rdWarningLog;
  rdErrorLog = std::make_shared<boost::logging::rdLogger>(&text_);
  rdWarningLog = std::make_shared<boost::logging::rdLogger>(&text_);
}

RdkitLogCapture::~RdkitLogCapture() {
  rdErrorLog = saved_->error;
  rdWarningLog = saved_->warning;
}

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

void RdkitLogCapture::clear() {
  // str("") empties the text; clear() resets only the stream's error flags.
  text_.str("");
  text_.clear();
}

RdkitLogPause::RdkitLogPause() {
  RDLog::InitLogs();
  if (rdErrorLog) {
    errorWasOn_ = rdErrorLog->df_enabled;
    rdErrorLog->df_enabled = false;
  }
  if (rdWarningLog) {
    warningWasOn_ = rdWarningLog->df_enabled;
    rdWarningLog->df_enabled = false;
  }
}

RdkitLogPause::~RdkitLogPause() {
  if (rdErrorLog) rdErrorLog->df_enabled = errorWasOn_;
  if (rdWarningLog) rdWarningLog->df_enabled = warningWasOn_;
}
