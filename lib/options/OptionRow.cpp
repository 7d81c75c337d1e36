#include "OptionRow.h"

#include <cctype>
#include <cmath>

#include "General.h"
#include "NearestName.h"

namespace tarnel {

namespace {

// Holds one of two pointers, the other null. The memberOf overloads choose by the member's
// declared type, and row derives the integer flag from that choice.
struct Member {
  int ModelOptions::*intMember = nullptr;
  double ModelOptions::*realMember = nullptr;
};
Member memberOf(int ModelOptions::*m) { return {m, nullptr}; }
Member memberOf(double ModelOptions::*m) { return {nullptr, m}; }

OptionRow row(const char* key, Member member, double dflt, double low, bool lowOpen, double high, const char* flag,
               const char* python, const char* help, bool extension) {
  // Positional: the values must stay in the order in which OptionRow declares its fields.
  return {key,  member.intMember != nullptr, dflt, low, lowOpen, high, flag, python, help, extension,
          member.intMember, member.realMember};
}

std::vector<OptionRow> buildTable() {
#define TARNEL_CORE_ROW(key, type, dflt, low, lowOpen, high, flag, python, help) \
  row(#key, memberOf(&ModelOptions::key), dflt, low, lowOpen, high, flag, python, help, false),
#define TARNEL_EXTENSION_ROW(key, type, dflt, low, lowOpen, high, flag, python, help) \
  row(#key, memberOf(&ModelOptions::key), dflt, low, lowOpen, high, flag, python, help, true),
  return {TARNEL_CORE_OPTIONS(TARNEL_CORE_ROW) TARNEL_EXTENSION_OPTIONS(TARNEL_EXTENSION_ROW)
              TARNEL_TRAINING_OPTIONS(TARNEL_EXTENSION_ROW)};
#undef TARNEL_CORE_ROW
#undef TARNEL_EXTENSION_ROW
}

std::string number(double value) { return shortestDecimal(value); }

// Case, '_' and '-' removed: n_epochs, nEpochs and --n-epochs are one name.
std::string folded(const std::string& word) {
  std::string out;
  for (const char c : word)
    if (c != '_' && c != '-') out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

}  // namespace

double OptionRow::value(const ModelOptions& options) const {
  return integer ? static_cast<double>(options.*intMember) : options.*realMember;
}

std::string OptionRow::rangeText() const {
  if (isSwitch()) return "0 or 1";
  // These bounds stand for the int limits, so the text does not print them as if they were a
  // chosen range.
  if (integer && low <= -2147483647 && high >= 2147483647) return "any whole number";
  const std::string from = lowOpen ? "above " + number(low) : number(low);
  // With low 1 and no upper limit this gives "1 or more"; with an open low of 0, "above 0".
  if (std::isinf(high) || (integer && high >= 2147483647)) return lowOpen ? from : from + " or more";
  return from + " to " + number(high);
}

std::string OptionRow::rangeProblem(double v) const {
  // The comparisons are negated so that a NaN counts as below the range and is refused.
  const bool below = lowOpen ? !(v > low) : !(v >= low);
  if (!below && v <= high) return "";
  if (isSwitch()) return "must be 0 or 1";
  const bool unlimited = std::isinf(high) || (integer && high >= 2147483647);
  if (unlimited) {
    if (lowOpen) return "must be above " + number(low);
    return low == 0 ? "must not be negative" : "must be at least " + number(low);
  }
  return "must lie between " + number(low) + " and " + number(high);
}

std::string OptionRow::valueText(double v) const {
  return integer ? std::to_string(static_cast<long long>(v)) : number(v);
}

const std::vector<OptionRow>& optionTable() {
  // Built on the first call and kept, so the pointers findOption returns stay valid while the
  // program runs.
  static const std::vector<OptionRow> table = buildTable();
  return table;
}

const OptionRow* findOption(const std::string& key) {
  for (const OptionRow& entry : optionTable())
    if (key == entry.key) return &entry;
  return nullptr;
}

std::string optionSuggestion(const std::string& word, OptionNaming naming) {
  const auto nameOf = [naming](const OptionRow& entry) -> std::string {
    switch (naming) {
      case OptionNaming::key: return entry.key;
      case OptionNaming::flag: return *entry.flag != 0 ? std::string("--") + entry.flag : "";
      case OptionNaming::python: return entry.python;
    }
    return "";
  };
  // Another naming of the same option: the likeliest slip between front ends.
  for (const OptionRow& entry : optionTable()) {
    // An option without a name in the wanted naming is skipped, since there would be nothing to
    // suggest.
    const std::string name = nameOf(entry);
    if (name.empty()) continue;
    // For n_epochs in an options file, both words fold to nepochs and the answer is nEpochs. Empty
    // names are passed over, or a word of dashes alone would match them.
    for (const char* other : {entry.key, entry.flag, entry.python})
      if (*other != 0 && folded(other) == folded(word)) return " (did you mean " + name + "?)";
  }
  std::vector<std::string> names;
  for (const OptionRow& entry : optionTable())
    if (!nameOf(entry).empty()) names.push_back(nameOf(entry));
  // Reached when no folded name matches. The comparison here is with names of the wanted naming
  // alone, flags with their dashes, so the word should carry its dashes too.
  const std::string near = nearestName(word, names);
  return near.empty() ? "" : " (did you mean " + near + "?)";
}

}  // namespace tarnel
