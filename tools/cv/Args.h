#pragma once
// Command-line options of one tarnelCV subcommand: "--name value", "--flag",
// and one-letter aliases ("-t T"). Unknown options and missing values are errors.

#include <string>
#include <vector>

#include "CommandLine.h"

class Args {
 public:
  // argv[0] is the subcommand; parsing starts after it.
  Args(int argc, char** argv, const std::vector<tarnel::CommandOption>& known);
  bool has(const std::string& name) const { return line_.has(name); }
  std::string text(const std::string& name, const std::string& fallback) const { return line_.text(name, fallback); }
  long long integer(const std::string& name, long long fallback, long long min, long long max) const;
  double real(const std::string& name, double fallback) const;

 private:
  tarnel::CommandLine line_;
};
