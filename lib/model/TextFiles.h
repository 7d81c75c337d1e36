#pragma once
// Whole small text files and their words, for the files of a model directory.

#include <string>
#include <vector>

namespace tarnel {

// The file's bytes; throws Fatal naming the path when it cannot be read.
std::string readWholeFile(const std::string& path);
// The blank-separated words of a text.
std::vector<std::string> wordsOf(const std::string& text);

}  // namespace tarnel
