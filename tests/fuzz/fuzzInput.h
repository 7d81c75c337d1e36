#pragma once
// Shared by the fuzz targets: the input bytes as a stream, and the rule that a
// reader may refuse input only by throwing Fatal. Any other exception escapes
// and libFuzzer reports it as a crash.

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "General.h"

inline std::istringstream fuzzStream(const uint8_t* data, size_t size) {
  return std::istringstream(std::string(reinterpret_cast<const char*>(data), size));
}

template <class Read>
int refuseOnlyWithFatal(Read read) {
  try {
    read();
  } catch (const Fatal&) {
    // A refusal with a message is the expected answer to malformed input.
  }
  return 0;
}
