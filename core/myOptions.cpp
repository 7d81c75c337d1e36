#include "myOptions.h"

#include <cctype>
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
  T value{};
  if (!(in >> value)) return false;
  const auto next = in.peek();
  if (next != std::char_traits<char>::eof() && !std::isspace(static_cast<unsigned char>(next))) {
    std::string rest;
    in >> rest;
    fatal("INVALID OPTION " + key + ": its value is read as " + shortestDecimal(static_cast<double>(value)) +
          " but the word goes on with \"" + rest.substr(0, 40) + "\" (expected one number)\n");
  }
  member = value;
  return true;
}

[[noreturn]] void refuse(const char* key, double value, const char* expected) {
  fatal(std::string("INVALID OPTION ") + key + " = " + shortestDecimal(value) + " (expected " + expected + ")\n");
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
    else if (word == "childSums") ok = readValue(in, childSums, word);
    else if (word == "atomInputs") ok = readValue(in, atomInputs, word);
    else if (word == "parentBond") ok = readValue(in, parentBond, word);
    else if (word == "adam") ok = readValue(in, adam, word);
    else if (word == "linearOutput") ok = readValue(in, linearOutput, word);
    else if (word == "classification") ok = readValue(in, classification, word);
    else if (word == "balance") ok = readValue(in, balance, word);
    if (!ok) break;
  }
  if (classes == 0) fatal("Classes = 0 program will quit\n");
}

std::vector<myOptions::Extension> myOptions::extensions() const {
  return {{"childSums", childSums}, {"atomInputs", atomInputs}, {"parentBond", parentBond},
          {"adam", adam}, {"linearOutput", linearOutput}, {"classification", classification},
          {"balance", balance}};
}

int* myOptions::extensionMember(const std::string& key) {
  if (key == "childSums") return &childSums;
  if (key == "atomInputs") return &atomInputs;
  if (key == "parentBond") return &parentBond;
  if (key == "adam") return &adam;
  if (key == "linearOutput") return &linearOutput;
  if (key == "classification") return &classification;
  if (key == "balance") return &balance;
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
  for (const auto& extension : extensions())
    if (extension.value != 0 && extension.value != 1) refuse(extension.key, extension.value, "0 or 1");
  if (balance != 0 && classification == 0) refuse("balance", balance, "0 without classification 1");
}
