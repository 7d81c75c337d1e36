#pragma once
// Index list files (train, validation, test): the count, then that many
// 0-based molecule positions, whitespace separated.

#include <string>
#include <vector>

namespace tarnel {

void writeListFile(const std::string& path, const std::vector<int>& indices);
// Reads a list written by writeListFile or by hand; throws CvError on a
// missing file, a bad count or a non-integer index.
std::vector<int> readListFile(const std::string& path);

}  // namespace tarnel
