#pragma once
// Command line of one `tarnel` subcommand: long options (--name value,
// --name=value, --flag), a few one-letter aliases, and positional arguments.
// An unknown option is refused by name, with the nearest known one suggested.

#include <string>
#include <vector>

#include "CommandLine.h"

namespace tarnel {

using CliOption = tarnel::CommandOption;

class CliArgs {
 public:
  // argv[0] is the subcommand. Throws Fatal ("tarnel COMMAND: ...") on an unknown
  // option, a missing value or more positional arguments than `maxPositional`.
  CliArgs(const std::string& command, int argc, char** argv, const std::vector<CliOption>& known, int maxPositional);

  bool help() const { return line_.help(); }
  bool has(const std::string& name) const { return line_.has(name); }
  std::string text(const std::string& name, const std::string& fallback = "") const { return line_.text(name, fallback); }
  std::vector<std::string> texts(const std::string& name) const { return line_.texts(name); }
  long long integer(const std::string& name, long long fallback, long long min, long long max) const;
  double real(const std::string& name, double fallback) const;
  const std::vector<std::string>& positional() const { return line_.positional(); }
  [[noreturn]] void fail(const std::string& why) const;

 private:
  std::string command_;
  tarnel::CommandLine line_;
};

// The -o of a command that writes a directory, `what` (-o `placeholder`):
// refused when it is missing, and when it is "-", which means standard output
// to the commands that write one file.
std::string outputDirectory(const CliArgs& args, const std::string& what, const std::string& placeholder);

// The arguments as one line, each quoted for a POSIX shell where it needs it.
std::string commandLineText(int argc, char** argv);

}  // namespace tarnel
