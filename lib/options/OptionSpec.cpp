/*
 * Turns the specified and the extension option lists into one table of OptionSpec rows, and reads,
 * describes and range-checks option values through it. The rows reach into ModelOptions by member
 * pointer, so one loop can serve int and double options. Lookup by key is exact; optionSuggestion
 * is the forgiving path for words that findOption does not know.
 */
#include "OptionSpec.h"

#include <cctype>
#include <cmath>

#include "General.h"
#include "NearestName.h"

namespace tarnel {

namespace {

struct Member {
  int ModelOptions::*intMember = nullptr;
  double ModelOptions::*realMember = nullptr;
};
// Overload resolution sorts the options by type: an int member fills the first pointer, a double
// member the second.
Member memberOf(int ModelOptions::*m) { return {m, nullptr}; }
Member memberOf(double ModelOptions::*m) { return {nullptr, m}; }

OptionSpec row(const char* key, Member member, double dflt, double low, bool lowOpen, double high, const char* flag,
               const char* python, const char* help, bool extension) {
  // The integer flag is not given in the lists but follows from which pointer is set, so it agrees
  // with the member's real type.
  return {key,  member.intMember != nullptr, dflt, low, lowOpen, high, flag, python, help, extension,
          member.intMember, member.realMember};
}

std::vector<OptionSpec> buildTable() {
#define TARNEL_SPEC_ROW(key, type, dflt, low, lowOpen, high, flag, python, help) \
  row(#key, memberOf(&ModelOptions::key), dflt, low, lowOpen, high, flag, python, help, false),
#define TARNEL_EXTENSION_ROW(key, type, dflt, low, lowOpen, high, flag, python, help) \
  row(#key, memberOf(&ModelOptions::key), dflt, low, lowOpen, high, flag, python, help, true),
  // Specified options come first and extensions after them, and loops over the table see them in
  // that order. The two macros differ in the last argument, the extension flag.
  return {TARNEL_SPECIFIED_OPTIONS(TARNEL_SPEC_ROW) TARNEL_EXTENSION_OPTIONS(TARNEL_EXTENSION_ROW)};
#undef TARNEL_SPEC_ROW
#undef TARNEL_EXTENSION_ROW
}

std::string number(double value) { return shortestDecimal(value); }

// Case, '_' and '-' removed: n_epochs, nEpochs and --n-epochs are one name.
std::string folded(const std::string& word) {
  // "--n-epochs" and "nEpochs" both become "nepochs". The cast to unsigned char is needed because
  // tolower is undefined for negative char values.
  std::string out;
  for (const char c : word)
    if (c != '_' && c != '-') out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

}  // namespace

double OptionSpec::value(const ModelOptions& options) const {
  // A 32-bit int fits a double exactly, so checks and texts can work on double for both kinds.
  return integer ? static_cast<double>(options.*intMember) : options.*realMember;
}

std::string OptionSpec::rangeText() const {
  if (isSwitch()) return "0 or 1";
  if (integer && low <= -2147483647 && high >= 2147483647) return "any whole number";
  const std::string from = lowOpen ? "above " + number(low) : number(low);
  // An integer option has no infinity to hold, so an upper bound at the int limit counts as
  // unlimited too.
  if (std::isinf(high) || (integer && high >= 2147483647)) return lowOpen ? from : from + " or more";
  return from + " to " + number(high);
}

std::string OptionSpec::rangeProblem(double v) const {
  const bool below = lowOpen ? !(v > low) : !(v >= low);
  // The upper bound is inclusive: with high 1024, 1024 passes and 1025 is refused.
  if (!below && v <= high) return "";
  if (isSwitch()) return "must be 0 or 1";
  const bool unlimited = std::isinf(high) || (integer && high >= 2147483647);
  if (unlimited) {
    if (lowOpen) return "must be above " + number(low);
    // With low 0 a value of -1 "must not be negative"; with low 1 a value of 0 "must be at least
    // 1".
    return low == 0 ? "must not be negative" : "must be at least " + number(low);
  }
  return "must lie between " + number(low) + " and " + number(high);
}

std::string OptionSpec::valueText(double v) const {
  // Integers are printed as whole numbers, without the exponent a shortest decimal might use; the
  // cast drops any fraction.
  return integer ? std::to_string(static_cast<long long>(v)) : number(v);
}

const std::vector<OptionSpec>& optionTable() {
  // A function-local static, so the table is ready whenever it is first asked for, even during
  // another file's static initialisation.
  static const std::vector<OptionSpec> table = buildTable();
  return table;
}

const OptionSpec* findOption(const std::string& key) {
  for (const OptionSpec& spec : optionTable())
    if (key == spec.key) return &spec;
  return nullptr;
}

std::string optionSuggestion(const std::string& word, OptionNaming naming) {
  const auto nameOf = [naming](const OptionSpec& spec) -> std::string {
    switch (naming) {
      case OptionNaming::key: return spec.key;
      case OptionNaming::flag: return *spec.flag != 0 ? std::string("--") + spec.flag : "";
      case OptionNaming::python: return spec.python;
    }
    // Reached only by a value outside the enumerators; the empty name makes the option count as
    // having none.
    return "";
  };
  // Another naming of the same option: the likeliest slip between front ends.
  for (const OptionSpec& spec : optionTable()) {
    const std::string name = nameOf(spec);
    if (name.empty()) continue;
    // All three names are tried whatever the naming, but the suggestion is the name in the
    // caller's own naming.
    for (const char* other : {spec.key, spec.flag, spec.python})
      if (*other != 0 && folded(other) == folded(word)) return " (did you mean " + name + "?)";
  }
  std::vector<std::string> names;
  // Options without a name here stay out, so nearestName cannot offer an empty one.
  for (const OptionSpec& spec : optionTable())
    if (!nameOf(spec).empty()) names.push_back(nameOf(spec));
  const std::string near = nearestName(word, names);
  return near.empty() ? "" : " (did you mean " + near + "?)";
}

}  // namespace tarnel
