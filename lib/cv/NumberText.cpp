/*
 * Converts between numbers and text, refusing input that is only partly a number and naming the
 * offending item in the error.
 */
#include "NumberText.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "CvError.h"

namespace tarnel {

long long parseInteger(const std::string& text, const std::string& what) {
  long long value = 0;
  const char* first = text.data();
  const char* last = first + text.size();
  // from_chars does not take a leading '+', so it is stepped over here.
  if (first != last && *first == '+') ++first;
  const auto [ptr, ec] = std::from_chars(first, last, value);
  // Stopping short of the end is an error, so "12x" is refused rather than read as 12.
  if (text.empty() || ec != std::errc() || ptr != last)
    throw CvError(what + ": expected an integer, got '" + text + "'");
  return value;
}

double parseReal(const std::string& text, const std::string& what) {
  // strtod also accepts the exponent and "inf"/"nan" forms the trainer writes.
  errno = 0;
  char* end = nullptr;
  const double value = std::strtod(text.c_str(), &end);
  // ERANGE catches values too large for a double, which strtod returns as an infinity.
  if (text.empty() || end != text.c_str() + text.size() || errno == ERANGE)
    throw CvError(what + ": expected a number, got '" + text + "'");
  return value;
}

std::string shortestText(double value) {
  // The shortest form of a double needs at most 24 characters, so the buffer suffices.
  char buffer[64];
  const auto [ptr, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
  return ec == std::errc() ? std::string(buffer, ptr) : std::string("nan");
}

std::string fixedText(double value, int decimals) {
  // printf may put a sign before a NaN; this keeps the text uniform.
  if (std::isnan(value)) return "nan";
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value);
  return buffer;
}

}  // namespace tarnel
