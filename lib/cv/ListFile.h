#pragma once
// Index list files (train, validation, test): the count, then that many
// 0-based molecule positions, whitespace separated.

#include <string>
#include <vector>

namespace tarnel {

void writeListFile(const std::string& path, const std::vector<int>& indices);
// Reads a list written by writeListFile or by hand with the trainer's own
// reader, so a list tarnelCV accepts is one the trainer accepts: throws
// tarnel::Error on a missing file and the trainer's Fatal on a bad count, a
// non-integer index or one outside 0..molecules-1.
std::vector<int> readListFile(const std::string& path, int molecules);

}  // namespace tarnel
