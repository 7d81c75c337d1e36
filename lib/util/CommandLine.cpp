#include "CommandLine.h"

namespace tarnel {

CommandLine::CommandLine(int argc, char** argv, const std::vector<CommandOption>& known, const Style& style,
                         const Refuse& refuse) {
  // `refuse` throws; should it return, the word is passed over.
  bool optionsEnd = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool optionLike = arg.size() >= 2 && arg[0] == '-';
    if (style.positional && (optionsEnd || !optionLike)) {
      if (static_cast<int>(positional_.size()) >= style.maxPositional)
        refuse(Problem::UnexpectedArgument, arg, nullptr);
      else
        positional_.push_back(arg);
      continue;
    }
    if (style.positional && arg == "--") {
      optionsEnd = true;
      continue;
    }
    if (style.helpOption && (arg == "--help" || arg == "-h")) {
      help_ = true;
      continue;
    }
    std::string written = arg, inlineValue;
    bool hasInline = false;
    const CommandOption* matched = nullptr;
    if (arg.compare(0, 2, "--") == 0) {
      const std::size_t equals = arg.find('=');
      if (style.inlineValues && equals != std::string::npos) {
        written = arg.substr(0, equals);
        inlineValue = arg.substr(equals + 1);
        hasInline = true;
      }
      for (const CommandOption& o : known)
        if (written == std::string("--") + o.name) matched = &o;
    } else if (arg.size() >= 2 && arg[0] == '-') {
      for (const CommandOption& o : known)
        if (o.alias != 0 && arg[1] == o.alias) matched = &o;
      // "-j4" where inline values are allowed: the value after a value-taking alias.
      if (arg.size() > 2) {
        written = arg;
        if (style.inlineValues && matched != nullptr && matched->takesValue) {
          inlineValue = arg.substr(2);
          hasInline = true;
        } else {
          matched = nullptr;
        }
      }
    }
    if (matched == nullptr) {
      refuse(Problem::UnknownOption, written, nullptr);
      continue;
    }
    std::string value;
    if (matched->takesValue) {
      if (hasInline) {
        value = inlineValue;
      } else if (i + 1 >= argc) {
        refuse(Problem::MissingValue, arg, matched);
        continue;
      } else {
        value = argv[++i];
      }
    } else if (hasInline) {
      refuse(Problem::UnexpectedValue, arg, matched);
      continue;
    }
    values_[matched->name] = value;
    every_[matched->name].push_back(value);
  }
}

std::vector<std::string> CommandLine::texts(const std::string& name) const {
  const auto it = every_.find(name);
  return it == every_.end() ? std::vector<std::string>() : it->second;
}

std::string CommandLine::text(const std::string& name, const std::string& fallback) const {
  const auto it = values_.find(name);
  return it == values_.end() ? fallback : it->second;
}

}  // namespace tarnel
