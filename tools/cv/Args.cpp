#include "Args.h"

#include "CvError.h"
#include "NumberText.h"

using namespace tarnel;

Args::Args(int argc, char** argv, const std::vector<OptionSpec>& known) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const OptionSpec* matched = nullptr;
    for (const OptionSpec& s : known) {
      const bool longForm = arg == std::string("--") + s.name;
      const bool shortForm = s.alias != 0 && arg.size() == 2 && arg[0] == '-' && arg[1] == s.alias;
      if (longForm || shortForm) matched = &s;
    }
    if (matched == nullptr) throw CvError("unknown option '" + arg + "' (see tarnelCV --help)");
    std::string value;
    if (matched->takesValue) {
      if (i + 1 >= argc) throw CvError("option --" + std::string(matched->name) + " needs a value");
      value = argv[++i];
    }
    values_[matched->name] = value;
  }
}

std::string Args::text(const std::string& name, const std::string& fallback) const {
  const auto it = values_.find(name);
  return it == values_.end() ? fallback : it->second;
}

long long Args::integer(const std::string& name, long long fallback, long long min, long long max) const {
  const auto it = values_.find(name);
  if (it == values_.end()) return fallback;
  const long long v = parseInteger(it->second, "option --" + name);
  if (v < min || v > max)
    throw CvError("option --" + name + " must lie between " + std::to_string(min) + " and " + std::to_string(max));
  return v;
}

double Args::real(const std::string& name, double fallback) const {
  const auto it = values_.find(name);
  return it == values_.end() ? fallback : parseReal(it->second, "option --" + name);
}
