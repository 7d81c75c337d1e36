#include "myOptions.h"

#include <cctype>
#include <cmath>
#include <iostream>
#include <string>

#include "Console.h"
#include "General.h"

namespace {

// Reads one value; on failure the member keeps what it held and reading stops.
// A value read from the front of a longer word ("0,02" as 0, "1.2e1" as 1) is
// refused: the run would go on with another number than the one written.
template <typename T>
bool readValue(std::istream& in, T& member, const std::string& key) {
  // A failed >> writes 0, or the nearest limit on overflow, into its target. Reading into a local
  // keeps that out of the member.
  T value{};
  if (!(in >> value)) return false;
  const auto next = in.peek();
  // The end of the stream must be tested before the cast, which would turn eof into an ordinary
  // byte value. A number that ends the file is therefore accepted like one followed by a space.
  if (next != std::char_traits<char>::eof() && !std::isspace(static_cast<unsigned char>(next))) {
    std::string rest;
    in >> rest;
    fatal("INVALID OPTION " + key + ": its value is read as " + shortestDecimal(static_cast<double>(value)) +
          " but the word goes on with \"" + rest.substr(0, 40) + "\" (expected one number)\n");
  }
  member = value;
  return true;
}

// Takes a double so that int and real options share one message; a 32-bit int converts exactly.
[[noreturn]] void refuse(const char* key, double value, const char* expected) {
  fatal(std::string("INVALID OPTION ") + key + " = " + shortestDecimal(value) + " (expected " + expected + ")\n");
}

[[noreturn]] void refuseRange(const char* key, int value, int low, int high) {
  const std::string range =
      low == 0 && high == 1 ? "0 or 1" : std::to_string(low) + " to " + std::to_string(high);
  refuse(key, value, range.c_str());
}

}  // namespace

myOptions::myOptions(std::istream& in) {
  // A word of any length is read whole, so an over-long word is simply unknown.
  std::string word;
  while (in >> word) {
    bool ok = true;
    if (word == "classes") ok = readValue(in, classes, word);
    else if (word == "ONN_OUTPUTS_NUMBER") ok = readValue(in, ONN_OUTPUTS_NUMBER, word);
    else if (word == "ONN_HIDDEN_UNITS") ok = readValue(in, ONN_HIDDEN_UNITS, word);
    else if (word == "MNN_OUTPUTS_NUMBER") ok = readValue(in, MNN_OUTPUTS_NUMBER, word);
    else if (word == "MNN_HIDDEN_UNITS") ok = readValue(in, MNN_HIDDEN_UNITS, word);
    else if (word == "seed") ok = readValue(in, seed, word);
    else if (word == "epsilon") ok = readValue(in, epsilon, word);
    else if (word == "nEpochs") ok = readValue(in, nEpochs, word);
    else if (word == "batchBlocks") ok = readValue(in, batchBlocks, word);
    else if (word == "folds") ok = readValue(in, folds, word);
    else if (word == "epsilonMin") ok = readValue(in, epsilonMin, word);
    else if (word == "epsEpoch") ok = readValue(in, epsEpoch, word);
    else if (word == "properties") ok = readValue(in, properties, word);
    else if (double* lever = trainingMember(word)) ok = readValue(in, *lever, word);
    else if (int* member = extensionMember(word)) ok = readValue(in, *member, word);
    if (!ok) break;
  }
  if (classes == 0) fatal("Classes = 0 program will quit\n");
}

std::vector<myOptions::Extension> myOptions::extensions() const {
// The table's name serves twice: #key is the spelling in the file, key the member's value. The two
// cannot drift apart, and the result follows the order of the table's rows.
#define TARNEL_EXTENSION_ENTRY(key, ...) {#key, key},
  return {TARNEL_EXTENSION_OPTIONS(TARNEL_EXTENSION_ENTRY)};
#undef TARNEL_EXTENSION_ENTRY
}

int* myOptions::extensionMember(const std::string& key) {
// Expands to one comparison per table row. The pointer returned leads into this object, so it must
// not outlive it.
#define TARNEL_EXTENSION_LOOKUP(name, ...) \
  if (key == #name) return &name;
  TARNEL_EXTENSION_OPTIONS(TARNEL_EXTENSION_LOOKUP)
#undef TARNEL_EXTENSION_LOOKUP
  return nullptr;
}

double* myOptions::trainingMember(const std::string& key) {
#define TARNEL_TRAINING_LOOKUP(name, ...) \
  if (key == #name) return &name;
  TARNEL_TRAINING_OPTIONS(TARNEL_TRAINING_LOOKUP)
#undef TARNEL_TRAINING_LOOKUP
  return nullptr;
}

void myOptions::write() const {
  const char* rule = "///////////////////////////////////////////////////////";
  console() << rule << std::endl
            << "OPTIONS" << std::endl
            << "classes " << classes << std::endl
            << "ONN_OUTPUTS_NUMBER " << ONN_OUTPUTS_NUMBER << std::endl
            << "ONN_HIDDEN_UNITS " << ONN_HIDDEN_UNITS << std::endl
            << "MNN_OUTPUTS_NUMBER " << MNN_OUTPUTS_NUMBER << std::endl
            << "MNN_HIDDEN_UNITS " << MNN_HIDDEN_UNITS << std::endl
            << "seed " << seed << std::endl
            << "epsilon " << epsilon << std::endl
            << "nEpochs " << nEpochs << std::endl
            << "batchBlocks " << batchBlocks << std::endl
            << "folds " << folds << std::endl
            << "epsilonMin " << epsilonMin << std::endl
            << "epsEpoch " << epsEpoch << std::endl
            << "properties " << properties << std::endl;
#define TARNEL_TRAINING_ECHO(key, ...) \
  if (key != 0) console() << #key << ' ' << key << std::endl;
  TARNEL_TRAINING_OPTIONS(TARNEL_TRAINING_ECHO)
#undef TARNEL_TRAINING_ECHO
  for (const auto& extension : extensions())
    if (extension.value != 0) console() << extension.key << ' ' << extension.value << std::endl;
  console() << rule << std::endl;
}

void myOptions::validate() const {
  const struct { const char* key; int value; } sizes[] = {
      {"ONN_OUTPUTS_NUMBER", ONN_OUTPUTS_NUMBER}, {"ONN_HIDDEN_UNITS", ONN_HIDDEN_UNITS},
      {"MNN_OUTPUTS_NUMBER", MNN_OUTPUTS_NUMBER}, {"MNN_HIDDEN_UNITS", MNN_HIDDEN_UNITS}};
  for (const auto& size : sizes)
    if (size.value < 1 || size.value > 1024) refuse(size.key, size.value, "1 to 1024");
  if (batchBlocks < 1) refuse("batchBlocks", batchBlocks, "1 or more");
  if (epsEpoch < 1) refuse("epsEpoch", epsEpoch, "1 or more");
  if (nEpochs < 1) refuse("nEpochs", nEpochs, "1 or more");
  if (properties != 0 && properties != 1) refuse("properties", properties, "0 or 1");
  // A rate of 0 learns nothing and a negative one climbs the error.
  if (!(epsilon > 0)) refuse("epsilon", epsilon, "more than 0");
  if (!(epsilonMin >= 0)) refuse("epsilonMin", epsilonMin, "0 or more");
  if (!(epsilonMin <= epsilon)) refuse("epsilonMin", epsilonMin, "at most epsilon");
#define TARNEL_TRAINING_RANGE(key, type, dflt, low, lowOpen, high, ...)          \
  if (!std::isfinite(key) || key < (low) || key > (high) || ((lowOpen) && key == (low))) \
    refuse(#key, key, (high) == TARNEL_NO_LIMIT ? #low " or more" : #low " to " #high);
  TARNEL_TRAINING_OPTIONS(TARNEL_TRAINING_RANGE)
#undef TARNEL_TRAINING_RANGE
#define TARNEL_EXTENSION_RANGE(key, type, dflt, low, lowOpen, high, ...) \
  if (key < (low) || key > (high)) refuseRange(#key, key, low, high);
  TARNEL_EXTENSION_OPTIONS(TARNEL_EXTENSION_RANGE)
#undef TARNEL_EXTENSION_RANGE
  if (balance != 0 && classification == 0) refuse("balance", balance, "0 without classification 1");
}
