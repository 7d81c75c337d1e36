/*
 * Gathers characters into line_ until a newline, then endLine writes the line to the log, counts
 * it if it ends an epoch, and passes it on to the shared stream. finish must be called last, or an
 * unfinished line is lost.
 */
#include "LineSink.h"

namespace tarnel {

LineSink::LineSink(const std::string& logPath, std::ostream* shared, std::string prefix, std::atomic<long>* epochs)
    : log_(logPath, std::ios::app), shared_(shared), prefix_(std::move(prefix)), epochs_(epochs) {}

std::mutex& sharedStreamLock() {
  static std::mutex lock;
  return lock;
}

void LineSink::endLine() {
  log_ << line_ << '\n';
  // The trainer ends each epoch with its time line.
  if (epochs_ != nullptr && line_.compare(0, 21, "epoch CPU_time_usage ") == 0) ++*epochs_;
  if (shared_ != nullptr) {
    const std::lock_guard<std::mutex> hold(sharedStreamLock());
    *shared_ << prefix_ << line_ << '\n' << std::flush;
  }
  line_.clear();
}

int LineSink::overflow(int c) {
  // An eof argument carries no character; not_eof returns a value that does not signal failure.
  if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
  if (c == '\n')
    endLine();
  else
    line_ += static_cast<char>(c);
  return c;
}

std::streamsize LineSink::xsputn(const char* s, std::streamsize n) {
  for (std::streamsize i = 0; i < n; ++i) {
    if (s[i] == '\n')
      endLine();
    else
      line_ += s[i];
  }
  return n;
}

bool LineSink::finish() {
  if (!line_.empty()) endLine();
  log_.flush();
  return static_cast<bool>(log_);
}

}  // namespace tarnel
