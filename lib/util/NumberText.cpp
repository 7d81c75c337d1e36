/*
 * Turns text into numbers and numbers into fixed-point text. The two parse functions throw an
 * Error that names the input, while parseNumber reports failure by its return value.
 */
#include "NumberText.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "Error.h"
#include "General.h"
#include "TextHelpers.h"

namespace tarnel {

long long parseInteger(const std::string& text, const std::string& what) {
  long long value = 0;
  const char* first = text.data();
  const char* last = first + text.size();
  // from_chars accepts no leading plus, so "+5" is read from the 5; a lone "+" leaves nothing and
  // is refused.
  if (first != last && *first == '+') ++first;
  const auto [ptr, ec] = std::from_chars(first, last, value);
  if (text.empty() || ec != std::errc() || ptr != last)
    throw Error(what + ": expected an integer, got '" + text + "'");
  return value;
}

double parseReal(const std::string& text, const std::string& what) {
  // strtod also accepts the exponent and "inf"/"nan" forms the trainer writes.
  errno = 0;
  char* end = nullptr;
  const double value = std::strtod(text.c_str(), &end);
  // For "1.5x" the end pointer stops short of the text's end; "1e999" overflows and sets ERANGE.
  // Both are refused.
  if (text.empty() || end != text.c_str() + text.size() || errno == ERANGE)
    throw Error(what + ": expected a number, got '" + text + "'");
  return value;
}

bool parseNumber(const std::string& text, double& value) {
  double v = 0;
  // On failure the caller's value stays untouched.
  if (!parseWholeReal(trimmed(text), v)) return false;
  value = v;
  return true;
}

std::string fixedText(double value, int decimals, const std::string& notFinite) {
  if (!std::isfinite(value)) return notFinite;
  return fixedText(value, decimals);
}

std::string fixedText(double value, int decimals) {
  // printf may write a NaN with a sign, so its text is fixed here.
  if (std::isnan(value)) return "nan";
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value);
  return buffer;
}

}  // namespace tarnel
