#pragma once
// Strict reading of numbers from text fields, and their shortest exact text.

#include <string>

// True when text (blanks around it allowed) is wholly one finite decimal number.
bool parseNumber(const std::string& text, double& value);

// The shortest text that reads back as exactly this value.
std::string shortestText(double value);

// Leading and trailing blanks (spaces, tabs, line ends) removed.
std::string trimmed(const std::string& text);
