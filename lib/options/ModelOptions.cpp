#include "ModelOptions.h"

#include <fstream>
#include <sstream>

#include "General.h"
#include "OptionRow.h"

namespace tarnel {

ModelOptions extensionsOff(ModelOptions options) {
  for (const OptionRow& entry : optionTable())
    if (entry.extension) {
      if (entry.integer)
        options.*(entry.intMember) = 0;
      else
        options.*(entry.realMember) = 0;
    }
  return options;
}

void setModelOption(ModelOptions& options, const std::string& key, const std::string& value,
                    const std::string& source) {
  const OptionRow* entry = findOption(key);
  if (entry == nullptr)
    throw OptionError(source + ": unknown option '" + key + "'" + optionSuggestion(key, OptionNaming::key));
  // The trainer reads the leading number of a word ("1.2e1" as 1, "0,02" as
  // 0) and stops at a word that starts with none ("nan"): only a word that is
  // wholly a decimal number of the key's type reads the same in both.
  const std::string what = source + ": option " + key;
  if (entry->integer) {
    if (!parseWholeInt(value, options.*(entry->intMember)))
      throw OptionError(what + ": expected an integer, got '" + value + "'");
  } else if (!parseWholeReal(value, options.*(entry->realMember))) {
    throw OptionError(what + ": expected a finite decimal number, got '" + value + "'");
  }
}

bool readModelOptions(const std::string& path, ModelOptions& options) {
  std::ifstream in(path);
  if (!in) throw OptionError("cannot open options file " + path);
  return readModelOptions(in, path, options);
}

bool readModelOptions(std::istream& in, const std::string& source, ModelOptions& options) {
  bool gaveSeed = false;
  std::string key;
  // Words are split at any white space, so line breaks carry no meaning, and a key given twice
  // keeps its last value. When a later pair is refused, the earlier ones have already been stored
  // in options.
  while (in >> key) {
    // Looked up before the value is read, so a misspelt last word is reported as unknown rather
    // than as lacking a value.
    if (findOption(key) == nullptr)
      throw OptionError(source + ": unknown option '" + key + "'" + optionSuggestion(key, OptionNaming::key));
    std::string value;
    if (!(in >> value)) throw OptionError(source + ": option " + key + " has no value");
    setModelOption(options, key, value, source);
    if (key == "seed") gaveSeed = true;
  }
  return gaveSeed;
}

void checkModelOptions(const ModelOptions& options, const std::string& source) {
  for (const OptionRow& entry : optionTable()) {
    const std::string problem = entry.rangeProblem(entry.value(options));
    if (!problem.empty()) throw OptionError(source + ": " + entry.key + " " + problem);
  }
  // Negating <= rather than testing > also refuses a NaN on either side.
  if (!(options.epsilonMin <= options.epsilon)) throw OptionError(source + ": epsilonMin must not exceed epsilon");
  if (options.balance != 0 && options.classification == 0)
    throw OptionError(source + ": balance must be 0 without classification 1");
}

namespace {

std::string optionsText(const ModelOptions& options, bool extensionsOffToo) {
  std::ostringstream out;
  for (const OptionRow& entry : optionTable()) {
    const double value = entry.value(options);
    // Leaving the line out loses nothing for a reader that starts from extensionsOff, where an
    // absent extension is 0. Over defaults that switch it on, the line "key 0" is needed.
    if (entry.extension && value == 0 && !extensionsOffToo) continue;
    out << entry.key << ' ' << entry.valueText(value) << '\n';
  }
  return out.str();
}

}  // namespace

std::string modelOptionsText(const ModelOptions& options) { return optionsText(options, false); }

std::string modelOptionsFileText(const ModelOptions& options) { return optionsText(options, true); }

}  // namespace tarnel
