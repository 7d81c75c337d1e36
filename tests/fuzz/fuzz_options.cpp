// The options reader and the check both programs apply to what it read.
#include "fuzzInput.h"
#include "myOptions.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return refuseOnlyWithFatal([&] {
    std::istringstream in = fuzzStream(data, size);
    const myOptions options(in);
    options.validate();
  });
}
