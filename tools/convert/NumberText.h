#pragma once
// Strict reading of numbers from text fields.

#include <string>

// True when text (blanks around it allowed) is wholly one finite decimal number.
bool parseNumber(const std::string& text, double& value);

// Leading and trailing blanks (spaces, tabs, line ends) removed.
std::string trimmed(const std::string& text);

// Whether s ends with tail; s with ASCII capitals made small (for file names).
bool endsWith(const std::string& s, const std::string& tail);
std::string lowercase(std::string s);
