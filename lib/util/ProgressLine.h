#pragma once
// The one progress line of a long command on standard error, redrawn in place
// on a terminal. Off a terminal a Transient line is left out (only the summary
// line goes to a file or a pipe) and a Logged line is written once per show,
// so a log keeps the course of a long run.

#include <chrono>
#include <string>

namespace tarnel {

class ProgressLine {
 public:
  enum class Style { Transient, Logged };
  explicit ProgressLine(Style style = Style::Transient);
  ~ProgressLine();  // finishes a drawn line
  // done of total (total <= 0: unknown), in `unit`, with the rate; share (0..1,
  // negative when unknown) gives the time left when total does not.
  void show(double done, double total, const char* unit, double share = -1.0);
  // A line of the caller's own.
  void show(const std::string& line);
  // Ends a drawn line before other text goes to standard error: a Transient
  // line is erased, a Logged one kept.
  void finish();
  double elapsed() const;  // seconds since construction

 private:
  Style style_;
  bool terminal_;
  bool drawn_ = false;
  std::chrono::steady_clock::time_point start_;
};

// "45s", "3m07s", "2h05m".
std::string durationText(double seconds);

}  // namespace tarnel
