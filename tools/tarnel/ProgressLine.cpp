/*
 * Keeps a single status line on standard error: show draws it over the previous one and finish
 * wipes it, with the start time taken at construction feeding both the rate and the time left.
 */
#include "ProgressLine.h"

#include <unistd.h>

#include <cstdio>
#include <iostream>

#include "Progress.h"

using namespace tarnel;

ProgressLine::ProgressLine() : terminal_(isatty(2) != 0), start_(std::chrono::steady_clock::now()) {}

ProgressLine::~ProgressLine() { finish(); }

double ProgressLine::elapsed() const {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
}

std::string durationWords(double seconds) { return durationText(seconds); }

void ProgressLine::show(double done, double total, const char* unit, double share) {
  if (!terminal_) return;
  const double seconds = elapsed();
  char text[160];
  const double rate = seconds > 0 ? done / seconds : 0;
  if (total > 0)
    std::snprintf(text, sizeof text, "%.0f of %.0f %s, %.1f/s", done, total, unit, rate);
  else
    std::snprintf(text, sizeof text, "%.0f %s, %.0f/s", done, unit, rate);
  std::string line = text;
  const double fraction = total > 0 ? done / total : share;
  // Assumes a steady pace: 25 of 100 after 10 s gives 10 * 0.75 / 0.25 = 30 s left. The strict
  // bounds avoid dividing by zero and skip an unknown share of -1.
  if (fraction > 0 && fraction < 1) line += ", about " + durationText(seconds * (1 - fraction) / fraction) + " left";
  std::cerr << '\r' << line << "\033[K" << std::flush;
  drawn_ = true;
}

void ProgressLine::finish() {
  if (drawn_) std::cerr << "\r\033[K" << std::flush;
  drawn_ = false;
}
