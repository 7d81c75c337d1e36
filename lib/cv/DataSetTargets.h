#pragma once
// The measured value of every molecule of a data set, read by the trainer's
// own reader, at the precision the file gives them.

#include <string>
#include <vector>

namespace tarnel {

// Throws tarnel::Error with the reader's message when the file cannot be read.
std::vector<double> readDataSetTargets(const std::string& path);

}  // namespace tarnel
