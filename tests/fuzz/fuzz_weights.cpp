// The weight-file readers: a network built from the file (then run once, so
// the sizes it derived are used), and a file loaded into a network of a fixed
// shape, which must refuse any other shape and stay unchanged when it does.
#include <vector>

#include "NNt.h"
#include "fuzzInput.h"

namespace {

// The per-atom network of a small model: vocabulary of 3, 4 hidden units,
// 2 outputs, child slots for 3 children.
NNt& fixedShape() {
  static const int atomGroup[1] = {3};
  static NNt network(1, 9, 4, 2, atomGroup, 2, 0, 1);
  return network;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  refuseOnlyWithFatal([&] {
    std::istringstream in = fuzzStream(data, size);
    NNt network(in, "fuzz");
    const std::vector<double> x(network.lower->inputWidth, 0.5);
    network.forward(x.data());
  });
  NNt& own = fixedShape();
  const std::vector<double> before = own.lower->W;
  try {
    std::istringstream in = fuzzStream(data, size);
    own.read(in, "fuzz");
  } catch (const Fatal&) {
    if (own.lower->W != before) __builtin_trap();
  }
  if (own.nHidden != 4 || own.nOutputs != 2 || own.lower->inputWidth != 12) __builtin_trap();
  return 0;
}
