// The list-file reader (train, validation, test). The first byte chooses the
// data set size the indices are checked against, 0 included.
#include "fuzzInput.h"
#include "indexList.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const int numMolecules = data[0];
  return refuseOnlyWithFatal([&] {
    std::istringstream in = fuzzStream(data + 1, size - 1);
    const std::vector<int> list = readIndexList(in, "list", numMolecules);
    for (int index : list)
      if (index < 0 || index >= numMolecules) __builtin_trap();
  });
}
