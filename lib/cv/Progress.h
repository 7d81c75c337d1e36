#pragma once
// The progress line of `run`: done/total, failures, elapsed and estimated time left.

#include <string>

namespace tarnel {

// The line for `done` of `total` runs finished (failed of them failed) after
// `elapsed` seconds; the estimate assumes the remaining runs take as long as
// the finished ones did on average.
std::string progressLine(int done, int total, int failed, double elapsed);

}  // namespace tarnel
