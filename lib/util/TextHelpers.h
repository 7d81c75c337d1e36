#pragma once
// Small text helpers: blanks trimmed, file-name endings, ASCII lower case,
// printf-formatted table lines.

#include <string>

namespace tarnel {

// Leading and trailing blanks (spaces, tabs, line ends) removed.
std::string trimmed(const std::string& text);

// Whether s ends with tail; s with ASCII capitals made small (for file names).
bool endsWith(const std::string& s, const std::string& tail);
std::string lowercase(std::string s);

// "1 model", "3 models": the count and the noun, plural (with an s) unless the count is 1.
std::string counted(long count, const std::string& noun);

// One line of a text table: printf's formatting of the arguments, then a line end.
std::string formattedLine(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace tarnel
