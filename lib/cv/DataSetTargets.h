#pragma once
// The measured value of every molecule of a data set, read by the trainer's
// own reader, at the precision the file gives them.

#include <string>
#include <vector>

namespace tarnel {

// Throws tarnel::Error with the reader's message when the file cannot be read.
std::vector<double> readDataSetTargets(const std::string& path);

// Every target's labels (NaN where missing) and the targets' names (empty for
// a file of one target without the targets header).
struct DataSetLabels {
  std::vector<std::string> names;
  std::vector<std::vector<double>> labels;  // [target][molecule]
};
DataSetLabels readDataSetLabels(const std::string& path);

}  // namespace tarnel
