#pragma once
// The one command-line reader of the programs above the core: options matched
// by long name ("--name") or one-letter alias ("-n"), a value as the next word
// (or after '=' where the style allows it), positional words where the style
// allows them. Each program words its own refusals: what is wrong goes to the
// caller's `refuse`, which throws.

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace tarnel {

struct CommandOption {
  const char* name;  // long name without "--"
  char alias;        // one-letter alias, or 0
  bool takesValue;
};

class CommandLine {
 public:
  struct Style {
    bool inlineValues = false;  // --name=value
    bool helpOption = false;    // --help and -h set help()
    bool positional = false;    // words not starting with '-', and all after "--"
    int maxPositional = 0;
  };
  enum class Problem {
    UnknownOption,       // word: the option as written, without any "=value"
    MissingValue,        // option: the one at the end without its value
    UnexpectedValue,     // option: a switch given "=value"
    UnexpectedArgument,  // word: a positional word beyond maxPositional
  };
  using Refuse = std::function<void(Problem, const std::string& word, const CommandOption* option)>;

  // argv[0] is the command itself; reading starts after it.
  CommandLine(int argc, char** argv, const std::vector<CommandOption>& known, const Style& style,
              const Refuse& refuse);

  bool help() const { return help_; }
  bool has(const std::string& name) const { return values_.count(name) != 0; }
  // The value given (the last one, if given twice), or fallback.
  std::string text(const std::string& name, const std::string& fallback = "") const;
  // Every value given, in the order given (none: empty).
  std::vector<std::string> texts(const std::string& name) const;
  const std::vector<std::string>& positional() const { return positional_; }

 private:
  std::map<std::string, std::string> values_;
  std::map<std::string, std::vector<std::string>> every_;
  std::vector<std::string> positional_;
  bool help_ = false;
};

}  // namespace tarnel
