#pragma once
// Strict number parsing (the whole text must be the number) and the shortest
// text that reads back as the same double.

#include <string>

namespace tarnel {

// Throw CvError naming `what` when the text is not wholly a number in range.
long long parseInteger(const std::string& text, const std::string& what);
double parseReal(const std::string& text, const std::string& what);

std::string shortestText(double value);
// Fixed-point text with the given decimals ("nan" for NaN).
std::string fixedText(double value, int decimals);

}  // namespace tarnel
