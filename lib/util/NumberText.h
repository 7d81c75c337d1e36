#pragma once
// Strict number parsing (the whole text must be the number) and fixed-point
// text. The shortest text that reads back as the same double is the core's
// shortestDecimal (General.h).

#include <string>

namespace tarnel {

// Throw Error naming `what` when the text is not wholly a number in range.
long long parseInteger(const std::string& text, const std::string& what);
double parseReal(const std::string& text, const std::string& what);

// True when text (blanks around it allowed) is wholly one finite decimal number.
bool parseNumber(const std::string& text, double& value);

// Fixed-point text with the given decimals ("nan" for NaN).
std::string fixedText(double value, int decimals);
// The same with `notFinite` for NaN and the infinities (a page shows "n/a").
std::string fixedText(double value, int decimals, const std::string& notFinite);

}  // namespace tarnel
