#pragma once
// Reading one file of a model directory without leaving it: the manifest and
// every file it lists are read through here.

#include <string>

namespace tarnel {

// The file's bytes, read only when it is a regular file inside dir (a link
// may lead elsewhere inside it); throws Fatal naming the path otherwise.
std::string readModelFile(const std::string& dir, const std::string& relative);

}  // namespace tarnel
