#pragma once
// The option table's rows as values a program can walk: to read, check,
// describe and offer each option without naming it.

#include <string>
#include <vector>

#include "OptionValues.h"

namespace tarnel {

struct OptionRow {
  const char* key;     // in a myOptions file
  bool integer;        // an int, else a double
  double defaultValue;
  double low;
  bool lowOpen;        // the value must be above low, not merely at least low
  double high;         // infinity when there is no upper limit
  const char* flag;    // tarnel's --flag without the dashes; "" for none
  const char* python;  // the estimator's parameter; "" for none
  const char* help;
  bool extension;      // an extension or training lever: 0 when absent, written when set
  int ModelOptions::*intMember;
  double ModelOptions::*realMember;

  // An integer option of 0 and 1 only.
  bool isSwitch() const { return integer && low == 0 && high == 1; }
  double value(const ModelOptions& options) const;
  // "" when the value lies in the range, else what is expected ("must be 0 or 1").
  std::string rangeProblem(double value) const;
  // The range in words ("1 to 1024", "0 or 1", "above 0").
  std::string rangeText() const;
  // The value as an options file writes it.
  std::string valueText(double value) const;
};

// Every option in the trainer's member order, the extensions and training levers last.
const std::vector<OptionRow>& optionTable();
// The row of an options-file key, nullptr for any other word.
const OptionRow* findOption(const std::string& key);

// Which name of an option a misspelt word stood for.
enum class OptionNaming { key, flag, python };
// " (did you mean X?)" for the option `word` most likely meant in that naming,
// counting its other names too (n_epochs in an options file means nEpochs),
// or "" when nothing is close.
std::string optionSuggestion(const std::string& word, OptionNaming naming);

}  // namespace tarnel
