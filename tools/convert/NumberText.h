#pragma once
// Strict reading of numbers from text fields.

#include <string>

// True when text (blanks around it allowed) is wholly one finite decimal number.
bool parseNumber(const std::string& text, double& value);

// Leading and trailing blanks (spaces, tabs, line ends) removed.
std::string trimmed(const std::string& text);
