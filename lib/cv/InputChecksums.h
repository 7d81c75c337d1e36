#pragma once
// What `split` read and wrote, recorded so that `run`, `slurm` and `report`
// notice a data set or list file changed since: the data set's size and
// SHA-256 and each list file's SHA-256.

#include <string>
#include <vector>

#include "Experiment.h"

namespace tarnel {

// The experiment's list files relative to its directory, in a fixed order.
std::vector<std::string> listFiles(const Experiment& e);

// Fills e.dataBytes, e.dataSha256 and e.listSha256 from the files as they are now.
void recordInputs(Experiment& e);
// Throws tarnel::Error naming the first file that differs from what split recorded.
// An experiment recorded without checksums (written before they were kept) is
// not checked; one recorded with the earlier checksums has its data set's size
// checked.
void verifyInputs(const Experiment& e);

}  // namespace tarnel
