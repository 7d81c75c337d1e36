#include "myOptions.h"

#include <iostream>
#include <string>

#include "Console.h"
#include "General.h"

namespace {

// Reads one value; on failure the member keeps what it held and reading stops.
template <typename T>
bool readValue(std::istream& in, T& member) {
  T value{};
  if (!(in >> value)) return false;
  member = value;
  return true;
}

[[noreturn]] void refuse(const char* key, int value, const char* expected) {
  fatal(std::string("INVALID OPTION ") + key + " = " + std::to_string(value) + " (expected " + expected + ")\n");
}

}  // namespace

myOptions::myOptions(std::istream& in) {
  // A word of any length is read whole, so an over-long word is simply unknown.
  std::string word;
  while (in >> word) {
    bool ok = true;
    if (word == "classes") ok = readValue(in, classes);
    else if (word == "ONN_OUTPUTS_NUMBER") ok = readValue(in, ONN_OUTPUTS_NUMBER);
    else if (word == "ONN_HIDDEN_UNITS") ok = readValue(in, ONN_HIDDEN_UNITS);
    else if (word == "MNN_OUTPUTS_NUMBER") ok = readValue(in, MNN_OUTPUTS_NUMBER);
    else if (word == "MNN_HIDDEN_UNITS") ok = readValue(in, MNN_HIDDEN_UNITS);
    else if (word == "seed") ok = readValue(in, seed);
    else if (word == "epsilon") ok = readValue(in, epsilon);
    else if (word == "nEpochs") ok = readValue(in, nEpochs);
    else if (word == "batchBlocks") ok = readValue(in, batchBlocks);
    else if (word == "folds") ok = readValue(in, folds);
    else if (word == "epsilonMin") ok = readValue(in, epsilonMin);
    else if (word == "epsEpoch") ok = readValue(in, epsEpoch);
    else if (word == "properties") ok = readValue(in, properties);
    else if (word == "childSums") ok = readValue(in, childSums);
    else if (word == "atomInputs") ok = readValue(in, atomInputs);
    else if (word == "parentBond") ok = readValue(in, parentBond);
    else if (word == "adam") ok = readValue(in, adam);
    else if (word == "linearOutput") ok = readValue(in, linearOutput);
    if (!ok) break;
  }
  if (classes == 0) fatal("Classes = 0 program will quit\n");
}

std::vector<myOptions::Extension> myOptions::extensions() const {
  return {{"childSums", childSums}, {"atomInputs", atomInputs}, {"parentBond", parentBond},
          {"adam", adam}, {"linearOutput", linearOutput}};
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
  for (const auto& extension : extensions())
    if (extension.value != 0 && extension.value != 1) refuse(extension.key, extension.value, "0 or 1");
}
