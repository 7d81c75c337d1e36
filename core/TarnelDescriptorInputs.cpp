// The whole-molecule descriptor inputs of the output network: how many a
// model has, and the attribute input they make with logP.
#include <algorithm>
#include <filesystem>
#include <fstream>

#include "AtomicFile.h"
#include "General.h"
#include "Tarnel.h"

namespace {

std::string named(const Molecule& molecule) { return molecule.where() + " (" + molecule.token.substr(0, 40) + ")"; }

// The data set file cannot carry the descriptors: they come from the SMILES.
const char* const kWhereFrom =
    "; a data set file carries none: train and predict from SMILES with tarnel or the Python module\n";

}  // namespace

int Tarnel::onnInputWidth() const { return std::max(1, popertiesNum + descriptorCount); }

void Tarnel::onnInputs(const Molecule& molecule, double logP, double* into) const {
  into[0] = logP;
  if (descriptorCount == 0) return;
  if (static_cast<int>(molecule.descriptorInputs.size()) != descriptorCount)
    fatal(named(molecule) + ": the model's output network needs " + std::to_string(descriptorCount) +
          " descriptor inputs, the molecule carries " + std::to_string(molecule.descriptorInputs.size()) + kWhereFrom);
  std::copy(molecule.descriptorInputs.begin(), molecule.descriptorInputs.end(), into + popertiesNum);
}

void Tarnel::setUpDescriptorInputs(Molecule* const* molecules, int count, int predictMode, bool on) {
  descriptorCount = 0;
  if (!on) return;
  if (predictMode == 0) {
    if (count < 1 || molecules[0]->descriptorInputs.empty())
      fatal(std::string("descriptorInputs 1: the molecules carry no descriptor inputs") + kWhereFrom);
    descriptorCount = static_cast<int>(molecules[0]->descriptorInputs.size());
  } else {
    const std::string path = filePath(descriptorCountFile);
    std::ifstream in(path);
    std::string word, extra;
    if (!(in >> word) || !parseWholeInt(word, descriptorCount) || descriptorCount < 1 || descriptorCount > 100000 ||
        (in >> extra))
      fatal(path + ": expected the number of descriptor inputs (one whole number from 1 to 100000)\n");
  }
  for (int m = 0; m < count; ++m)
    if (static_cast<int>(molecules[m]->descriptorInputs.size()) != descriptorCount)
      fatal(named(*molecules[m]) + ": expected " + std::to_string(descriptorCount) + " descriptor inputs, found " +
            std::to_string(molecules[m]->descriptorInputs.size()) + kWhereFrom);
}

void Tarnel::writeDescriptorCount() const {
  const std::string path = filePath(descriptorCountFile);
  if (descriptorCount == 0) {
    std::error_code error;
    std::filesystem::remove(path, error);
    if (error) fatal("CANNOT REMOVE " + path + ": " + error.message() + "\n");
    return;
  }
  AtomicFile out(path);
  if (!out.isOpen()) fatal("CANNOT OPEN " + path + " FOR WRITING\n");
  out.stream() << descriptorCount << '\n';
  out.commit();
}
