// The prediction program's bound-file reader and the range check after it.
#include <vector>

#include "fuzzInput.h"
#include "mainPredict.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return refuseOnlyWithFatal([&] {
    std::istringstream in = fuzzStream(data, size);
    const std::vector<double> bounds = initBound(in, "bound");
    if (bounds.size() >= 6) checkBounds(bounds, "bound");
  });
}
