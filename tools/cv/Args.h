#pragma once
// Command-line options of one subcommand: "--name value", "--flag", and
// one-letter aliases ("-t T"). Unknown options and missing values are errors.

#include <map>
#include <string>
#include <vector>

struct OptionSpec {
  const char* name;   // long name without "--"
  char alias;         // one-letter alias, or 0
  bool takesValue;
};

class Args {
 public:
  // argv[0] is the subcommand; parsing starts after it.
  Args(int argc, char** argv, const std::vector<OptionSpec>& known);
  bool has(const std::string& name) const { return values_.count(name) != 0; }
  std::string text(const std::string& name, const std::string& fallback) const;
  long long integer(const std::string& name, long long fallback, long long min, long long max) const;
  double real(const std::string& name, double fallback) const;

 private:
  std::map<std::string, std::string> values_;
};
