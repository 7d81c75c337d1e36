#pragma once
// Command line of one `tarnel` subcommand: long options (--name value,
// --name=value, --flag), a few one-letter aliases, and positional arguments.
// An unknown option is refused by name, with the nearest known one suggested.

#include <map>
#include <string>
#include <vector>

#include "NearestName.h"

struct CliOption {
  const char* name;  // long name without "--"
  char alias;        // one-letter alias, or 0
  bool takesValue;
};

class CliArgs {
 public:
  // argv[0] is the subcommand. Throws Fatal ("tarnel COMMAND: ...") on an unknown
  // option, a missing value or more positional arguments than `maxPositional`.
  CliArgs(const std::string& command, int argc, char** argv, const std::vector<CliOption>& known, int maxPositional);

  bool help() const { return help_; }
  bool has(const std::string& name) const { return values_.count(name) != 0; }
  std::string text(const std::string& name, const std::string& fallback = "") const;
  long long integer(const std::string& name, long long fallback, long long min, long long max) const;
  double real(const std::string& name, double fallback) const;
  const std::vector<std::string>& positional() const { return positional_; }
  [[noreturn]] void fail(const std::string& why) const;

 private:
  std::string command_;
  std::map<std::string, std::string> values_;
  std::vector<std::string> positional_;
  bool help_ = false;
};

// The arguments as one line, each quoted for a POSIX shell where it needs it.
std::string commandLineText(int argc, char** argv);
