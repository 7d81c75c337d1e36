#pragma once
// What `split` read and wrote, recorded so that `run`, `slurm` and `report`
// notice a data set or list file changed since: the data set's size and
// checksum and each list file's checksum (FNV-1a, 64 bits, of the bytes).

#include <cstdint>
#include <string>
#include <vector>

#include "Experiment.h"

namespace tarnel {

// FNV-1a of a file's bytes and its size; throws CvError when it cannot be read.
struct FileDigest {
  std::uint64_t bytes = 0;
  std::uint64_t checksum = 0;
};
FileDigest digestFile(const std::string& path);

// The experiment's list files relative to its directory, in a fixed order.
std::vector<std::string> listFiles(const Experiment& e);

// Fills e.dataDigest and e.listChecksums from the files as they are now.
void recordInputs(Experiment& e);
// Throws CvError naming the first file that differs from what split recorded.
// An experiment recorded without checksums (written before they were kept) is
// not checked.
void verifyInputs(const Experiment& e);

}  // namespace tarnel
