/*
 * Small independent helpers for errors, numbers, text and vectors; numbers are read and written
 * through charconv, which ignores the locale.
 */
#include "General.h"

#include <charconv>
#include <cmath>
#include <iostream>

#include "Console.h"

int debugLevel = 3;

void fatal(const std::string& message) { throw Fatal(message, 1); }

double get_CPU_time_usage(long end, long start) {
  return static_cast<double>(end - start) * 1000.0 / 1000000.0;
}

namespace {

// from_chars takes no leading '+', which stream extraction accepts.
const char* afterPlus(const char* first, const char* last) {
  // "+5" is read from the 5, while "+-5" keeps its plus sign so that from_chars rejects it.
  return (last - first > 1 && *first == '+' && first[1] != '-') ? first + 1 : first;
}

}  // namespace

// For "12a" the conversion stops at the a: the answer is false although value already holds 12, so
// value means nothing after a failure.
bool parseWholeInt(const std::string& text, int& value) {
  const char* last = text.data() + text.size();
  const auto result = std::from_chars(afterPlus(text.data(), last), last, value);
  return result.ec == std::errc() && result.ptr == last;
}

bool parseWholeReal(const std::string& text, double& value) {
  const char* last = text.data() + text.size();
  const auto result = std::from_chars(afterPlus(text.data(), last), last, value);
  // from_chars also reads "inf" and "nan", which the last test turns down.
  return result.ec == std::errc() && result.ptr == last && std::isfinite(value);
}

std::string shortestDecimal(double value) {
  char buffer[64];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

// The strict comparison gives a tie to the lowest index.
int argmax(const double* v, int n) {
  int best = 0;
  for (int i = 1; i < n; ++i)
    if (v[i] > v[best]) best = i;
  return best;
}

// The sum of squares is divided by n - 1: for 1, 2, 3 the mean is 2, q is 2 and sd is 1. A single
// value gives 0 / 0, a NaN.
void meanvar(double* v, int n, double& mean, double& sd) {
  double s = 0;
  for (int i = 0; i < n; ++i) s += v[i];
  mean = s / n;
  double q = 0;
  for (int i = 0; i < n; ++i) q += (mean - v[i]) * (mean - v[i]);
  sd = std::sqrt(q / (n - 1));
}

void printvec(const double* v, int n) {
  for (int i = 0; i < n; ++i) {
    console() << v[i] << " ";
    if (i % 8 == 7) console() << "\n";
  }
  console() << std::endl;
}

std::unique_lock<std::mutex> lockSeededRandom() {
  static std::mutex seededRandom;
  return std::unique_lock<std::mutex>(seededRandom);
}

std::string csvQuoted(const std::string& text, char delimiter) {
  if (text.find_first_of(std::string(1, delimiter) + "\"\r\n") == std::string::npos) return text;
  std::string quoted = "\"";
  for (char c : text) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + '"';
}
