#pragma once
// The one progress line of a long subcommand on standard error: redrawn in
// place on a terminal, left out when standard error is a file or a pipe (where
// only the summary line goes).

#include <chrono>
#include <string>

class ProgressLine {
 public:
  ProgressLine();
  ~ProgressLine();  // ends a drawn line
  // done of total (total <= 0: unknown), in `unit`; share (0..1, negative when
  // unknown) gives the time left when total does not.
  void show(double done, double total, const char* unit, double share = -1.0);
  void finish();
  double elapsed() const;

 private:
  bool terminal_;
  bool drawn_ = false;
  std::chrono::steady_clock::time_point start_;
};

// "45s", "3m07s", "2h05m".
std::string durationWords(double seconds);
