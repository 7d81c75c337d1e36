// The prediction program's bound-file reader.
#include "fuzzInput.h"
#include "mainPredict.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return refuseOnlyWithFatal([&] {
    std::istringstream in = fuzzStream(data, size);
    initBound(in, "bound");
  });
}
