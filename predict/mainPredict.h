#pragma once
// The prediction program's run sequence, callable in-process by tests.

#include <iosfwd>
#include <string>
#include <vector>

extern const char* const predictUsage;

// Fills the four strings from the command line; refuses a missing -i or -md, a
// value flag with no value after it, or an argument that is neither a flag nor
// the value of the flag before it, with the usage text.
void parseInput(int argc, char** argv, std::string& input, std::string& modelDirectory,
                std::string& fold, std::string& model);

// The bound file: a count, then that many numbers. A file that ends before its
// count is refused; `source` names it in the message.
std::vector<double> initBound(std::istream& in, const std::string& source = "bound");

// Refuses bounds (6 or more values) whose target or scaled range is empty or
// reversed, or whose logP range is reversed.
void checkBounds(const std::vector<double>& bounds, const std::string& source = "bound");

int runPredict(int argc, char** argv);
