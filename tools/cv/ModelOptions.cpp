/*
 * Reads, checks and writes the options of a model through one table that links each key to a
 * member of ModelOptions. Lookup, parsing, the 0/1 checks and the output all walk this table, so a
 * new option needs an entry there to be recognised and written. Reading overrides the fields that
 * are named and leaves the others alone, so the caller chooses the defaults by what it passes in.
 * Range rules are separate: checkModelOptions has to be called once the values are complete.
 */
#include "ModelOptions.h"

#include <fstream>
#include <sstream>

#include "CvError.h"
#include "General.h"
#include "NumberText.h"

namespace {

// The pointer that is set also tells the type: a non-null integer pointer means an int option,
// otherwise a double. Extension entries must be integers, because the code reads them through that
// pointer without testing it.
struct Field {
  const char* key;
  int ModelOptions::*integer;
  double ModelOptions::*real;
  bool extension = false;  // a 0/1 switch, written only when on
};

// Member order of myOptions; exactly one pointer of each entry is set.
const Field kFields[] = {
    {"classes", &ModelOptions::classes, nullptr},
    {"ONN_OUTPUTS_NUMBER", &ModelOptions::ONN_OUTPUTS_NUMBER, nullptr},
    {"ONN_HIDDEN_UNITS", &ModelOptions::ONN_HIDDEN_UNITS, nullptr},
    {"MNN_OUTPUTS_NUMBER", &ModelOptions::MNN_OUTPUTS_NUMBER, nullptr},
    {"MNN_HIDDEN_UNITS", &ModelOptions::MNN_HIDDEN_UNITS, nullptr},
    {"seed", &ModelOptions::seed, nullptr},
    {"epsilon", nullptr, &ModelOptions::epsilon},
    {"nEpochs", &ModelOptions::nEpochs, nullptr},
    {"batchBlocks", &ModelOptions::batchBlocks, nullptr},
    {"folds", &ModelOptions::folds, nullptr},
    {"epsilonMin", nullptr, &ModelOptions::epsilonMin},
    {"epsEpoch", &ModelOptions::epsEpoch, nullptr},
    {"properties", &ModelOptions::properties, nullptr},
    {"childSums", &ModelOptions::childSums, nullptr, true},
    {"atomInputs", &ModelOptions::atomInputs, nullptr, true},
    {"parentBond", &ModelOptions::parentBond, nullptr, true},
    {"adam", &ModelOptions::adam, nullptr, true},
    {"linearOutput", &ModelOptions::linearOutput, nullptr, true},
    {"classification", &ModelOptions::classification, nullptr, true},
    {"balance", &ModelOptions::balance, nullptr, true},
};

}  // namespace

ModelOptions originalModelOptions() {
  // Starts from the defaults in the struct, so a member not set here, such as nEpochs at 150,
  // follows any change made there.
  ModelOptions o;
  o.MNN_OUTPUTS_NUMBER = 15;
  o.epsilon = 0.02;
  o.epsilonMin = 0.003;
  o.batchBlocks = 5;
  o.childSums = o.atomInputs = o.parentBond = o.adam = o.linearOutput = 0;
  return o;
}

bool isModelOptionKey(const std::string& key) {
  for (const Field& f : kFields)
    if (key == f.key) return true;
  return false;
}

// False can mean a real option or an unknown key; isModelOptionKey tells the two apart.
bool isIntegerModelOption(const std::string& key) {
  for (const Field& f : kFields)
    if (key == f.key) return f.integer != nullptr;
  return false;
}

void setModelOption(ModelOptions& options, const std::string& key, const std::string& value,
                    const std::string& source) {
  const Field* field = nullptr;
  for (const Field& f : kFields)
    if (key == f.key) field = &f;
  if (field == nullptr) throw CvError(source + ": unknown option '" + key + "'");
  // The trainer reads the leading number of a word ("1.2e1" as 1, "0,02" as
  // 0) and stops at a word that starts with none ("nan"): only a word that is
  // wholly a decimal number of the key's type reads the same in both.
  const std::string what = source + ": option " + key;
  if (field->integer != nullptr) {
    if (!parseWholeInt(value, options.*(field->integer)))
      throw CvError(what + ": expected an integer, got '" + value + "'");
  } else if (!parseWholeReal(value, options.*(field->real))) {
    throw CvError(what + ": expected a finite decimal number, got '" + value + "'");
  }
}

bool readModelOptions(const std::string& path, ModelOptions& options) {
  std::ifstream in(path);
  if (!in) throw CvError("cannot open options file " + path);
  return readModelOptions(in, path, options);
}

bool readModelOptions(std::istream& in, const std::string& path, ModelOptions& options) {
  bool gaveSeed = false;
  std::string key;
  // Words are split at any white space, so line breaks carry no meaning and a key without a value
  // takes the next key as its value. When a key is repeated, the last value stays.
  while (in >> key) {
    if (!isModelOptionKey(key)) throw CvError(path + ": unknown option '" + key + "'");
    std::string value;
    if (!(in >> value)) throw CvError(path + ": option " + key + " has no value");
    setModelOption(options, key, value, path);
    // Reported separately, because a seed given as 1 looks the same as the default afterwards.
    if (key == "seed") gaveSeed = true;
  }
  return gaveSeed;
}

// Throws at the first broken rule. Fields without a rule here, such as seed and folds, are not
// checked, and classes is refused only at 0, so negative values pass.
void checkModelOptions(const ModelOptions& o, const std::string& source) {
  const auto need = [&](bool ok, const std::string& rule) {
    if (!ok) throw CvError(source + ": " + rule);
  };
  need(o.classes != 0, "classes must not be 0");
  need(o.ONN_OUTPUTS_NUMBER >= 1, "ONN_OUTPUTS_NUMBER must be at least 1");
  need(o.ONN_HIDDEN_UNITS >= 1, "ONN_HIDDEN_UNITS must be at least 1");
  need(o.MNN_OUTPUTS_NUMBER >= 1, "MNN_OUTPUTS_NUMBER must be at least 1");
  need(o.MNN_HIDDEN_UNITS >= 1, "MNN_HIDDEN_UNITS must be at least 1");
  need(o.ONN_HIDDEN_UNITS <= 1024 && o.MNN_HIDDEN_UNITS <= 1024 && o.ONN_OUTPUTS_NUMBER <= 1024 &&
           o.MNN_OUTPUTS_NUMBER <= 1024,
       "network sizes must be at most 1024");
  need(o.epsilon > 0, "epsilon must be above 0");
  need(o.epsilonMin >= 0, "epsilonMin must not be negative");
  // Equal values are allowed, which keeps the step size constant.
  need(o.epsilonMin <= o.epsilon, "epsilonMin must not exceed epsilon");
  need(o.nEpochs >= 1, "nEpochs must be at least 1");
  need(o.batchBlocks >= 1, "batchBlocks must be at least 1");
  need(o.epsEpoch >= 1, "epsEpoch must be at least 1");
  need(o.properties == 0 || o.properties == 1, "properties must be 0 or 1");
  for (const Field& f : kFields)
    if (f.extension) need(o.*(f.integer) == 0 || o.*(f.integer) == 1, std::string(f.key) + " must be 0 or 1");
}

namespace {

std::string optionsText(const ModelOptions& o, bool switchesOff) {
  std::ostringstream out;
  for (const Field& f : kFields) {
    // The extension test comes first, so the integer pointer is followed only for entries that
    // have one.
    if (f.extension && o.*(f.integer) == 0 && !switchesOff) continue;
    out << f.key << ' ';
    if (f.integer != nullptr)
      out << o.*(f.integer);
    else
      out << shortestText(o.*(f.real));
    out << '\n';
  }
  return out.str();
}

}  // namespace

// Switches that are off are left out. Read over the struct's defaults, the text of
// originalModelOptions would therefore bring childSums back as 1; modelOptionsFileText writes
// "childSums 0" and avoids that.
std::string modelOptionsText(const ModelOptions& o) { return optionsText(o, false); }

std::string modelOptionsFileText(const ModelOptions& o) { return optionsText(o, true); }
