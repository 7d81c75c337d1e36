#include "CliArgs.h"

#include <algorithm>
#include <cctype>

#include "General.h"

using tarnel::nearestName;

CliArgs::CliArgs(const std::string& command, int argc, char** argv, const std::vector<CliOption>& known,
                 int maxPositional)
    : command_(command) {
  std::vector<std::string> names = {"help"};
  for (const CliOption& o : known) names.push_back(o.name);
  bool optionsEnd = false;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (optionsEnd || arg.size() < 2 || arg[0] != '-') {
      if (static_cast<int>(positional_.size()) >= maxPositional) fail("unexpected argument " + arg);
      positional_.push_back(arg);
      continue;
    }
    if (arg == "--") {
      optionsEnd = true;
      continue;
    }
    if (arg == "--help" || arg == "-h") {
      help_ = true;
      continue;
    }
    std::string inlineValue;
    bool hasInline = false;
    const CliOption* matched = nullptr;
    if (arg.compare(0, 2, "--") == 0) {
      std::string name = arg.substr(2);
      const std::size_t equals = name.find('=');
      if (equals != std::string::npos) {
        inlineValue = name.substr(equals + 1);
        name.erase(equals);
        hasInline = true;
      }
      for (const CliOption& o : known)
        if (name == o.name) matched = &o;
      if (matched == nullptr) {
        const std::string near = nearestName(name, names);
        fail("unknown option --" + name + (near.empty() ? "" : " (did you mean --" + near + "?)"));
      }
    } else {
      for (const CliOption& o : known)
        if (arg.size() == 2 && o.alias != 0 && arg[1] == o.alias) matched = &o;
      if (matched == nullptr) {
        std::string near = nearestName(arg.substr(1), names);
        // -O for -o: the same letter in the other case.
        for (const CliOption& o : known)
          if (arg.size() == 2 && o.alias != 0 && std::tolower(static_cast<unsigned char>(arg[1])) == o.alias)
            near = o.name;
        fail("unknown option " + arg + (near.empty() ? "" : " (did you mean --" + near + "?)"));
      }
    }
    std::string value;
    if (matched->takesValue) {
      if (hasInline) {
        value = inlineValue;
      } else {
        if (i + 1 >= argc) fail("option --" + std::string(matched->name) + " needs a value");
        value = argv[++i];
      }
    } else if (hasInline) {
      fail("option --" + std::string(matched->name) + " takes no value");
    }
    values_[matched->name] = value;
  }
}

void CliArgs::fail(const std::string& why) const {
  fatal("tarnel " + command_ + ": " + why + " (see tarnel " + command_ + " --help)\n");
}

std::string CliArgs::text(const std::string& name, const std::string& fallback) const {
  const auto it = values_.find(name);
  return it == values_.end() ? fallback : it->second;
}

long long CliArgs::integer(const std::string& name, long long fallback, long long min, long long max) const {
  const auto it = values_.find(name);
  if (it == values_.end()) return fallback;
  int value = 0;
  if (!parseWholeInt(it->second, value) || value < min || value > max)
    fail("option --" + name + " takes a whole number from " + std::to_string(min) + " to " + std::to_string(max) +
         ", not \"" + it->second + "\"");
  return value;
}

double CliArgs::real(const std::string& name, double fallback) const {
  const auto it = values_.find(name);
  if (it == values_.end()) return fallback;
  double value = 0;
  if (!parseWholeReal(it->second, value)) fail("option --" + name + " takes a number, not \"" + it->second + "\"");
  return value;
}

std::string commandLineText(int argc, char** argv) {
  std::string line;
  for (int i = 0; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool plain = !arg.empty() && arg.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                                             "0123456789_-+=./,:@%") == std::string::npos;
    std::string quoted = "'";
    for (char c : arg) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    quoted += "'";
    line += (i ? " " : "") + (plain ? arg : quoted);
  }
  return line;
}
