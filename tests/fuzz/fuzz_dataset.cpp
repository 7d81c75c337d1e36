// The data set reader, then what both programs do next with every molecule:
// orient its graph for every root and collect its atom vocabulary.
#include "DataSet.h"
#include "Tarnel.h"
#include "fuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return refuseOnlyWithFatal([&] {
    std::istringstream in = fuzzStream(data, size);
    DataSet set(in, 1, "fuzz.dat");
    const std::vector<Molecule*> all = set.pointers();
    Tarnel::getAllAtoms(all.data(), set.numMolecules);
    Tarnel::getMaxNumberOfChildren(all.data(), set.numMolecules);
  });
}
