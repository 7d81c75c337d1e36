/*
 * Trims blanks and reads numbers strictly; a failed read leaves the caller's value unchanged, and
 * text of blanks alone trims to an empty string.
 */
#include "NumberText.h"

#include "General.h"

std::string trimmed(const std::string& text) {
  const char* blanks = " \t\r\n";
  const std::size_t first = text.find_first_not_of(blanks);
  if (first == std::string::npos) return "";
  const std::size_t last = text.find_last_not_of(blanks);
  return text.substr(first, last - first + 1);
}

bool parseNumber(const std::string& text, double& value) {
  double v = 0;
  if (!parseWholeReal(trimmed(text), v)) return false;
  value = v;
  return true;
}
