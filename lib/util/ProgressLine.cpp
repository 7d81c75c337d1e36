/*
 * Builds a progress text from a count, a total and the time since construction, and either redraws
 * it in place on standard error or writes it as a line. Whether descriptor 2 is a terminal is
 * asked once, in the constructor, and together with the style decides what later calls do. Drawing
 * sets a flag that finish() clears, so the destructor's own call adds nothing after an explicit
 * one.
 */
#include "ProgressLine.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iostream>

namespace tarnel {

ProgressLine::ProgressLine(Style style)
    : style_(style), terminal_(isatty(2) != 0), start_(std::chrono::steady_clock::now()) {}

ProgressLine::~ProgressLine() { finish(); }

double ProgressLine::elapsed() const {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
}

void ProgressLine::show(double done, double total, const char* unit, double share) {
  if (!terminal_ && style_ == Style::Transient) return;
  const double seconds = elapsed();
  char text[160];
  const double rate = seconds > 0 ? done / seconds : 0;
  if (total > 0)
    std::snprintf(text, sizeof text, "%.0f of %.0f %s, %.1f/s", done, total, unit, rate);
  else
    std::snprintf(text, sizeof text, "%.0f %s, %.0f/s", done, unit, rate);
  std::string line = text;
  const double fraction = total > 0 ? done / total : share;
  // At 25 of 100 after 30 s the fraction is 0.25, and 30 * 0.75 / 0.25 gives "about 1m30s left".
  // The bounds keep out a division by zero.
  if (fraction > 0 && fraction < 1) line += ", about " + durationText(seconds * (1 - fraction) / fraction) + " left";
  show(line);
}

void ProgressLine::show(const std::string& line) {
  if (terminal_) {
    std::cerr << '\r' << line << "\033[K" << std::flush;
    drawn_ = true;
  } else if (style_ == Style::Logged) {
    std::cerr << line << '\n';
  }
}

void ProgressLine::finish() {
  if (!drawn_) return;
  if (style_ == Style::Transient)
    std::cerr << "\r\033[K" << std::flush;
  else
    std::cerr << '\n';
  drawn_ = false;
}

std::string durationText(double seconds) {
  // Rounding comes before the form is chosen, so 59.6 becomes 60 and reads "1m00s", not "60s".
  const long s = std::lround(std::max(0.0, seconds));
  char buffer[32];
  if (s < 60)
    std::snprintf(buffer, sizeof buffer, "%lds", s);
  else if (s < 3600)
    std::snprintf(buffer, sizeof buffer, "%ldm%02lds", s / 60, s % 60);
  else
    std::snprintf(buffer, sizeof buffer, "%ldh%02ldm", s / 3600, (s % 3600) / 60);
  return buffer;
}

}  // namespace tarnel
