#pragma once
// How many processors this process may run on: the default of every -j.

namespace tarnel {

// The processors of the affinity mask (what taskset and SLURM allow), else the
// online processors; at least 1.
int availableCores();

}  // namespace tarnel
