/*
 * Counts usable processors from the affinity mask, from sysconf only if that call fails, and
 * settles for 1 after both.
 */
#include "AvailableCores.h"

#include <sched.h>
#include <unistd.h>

#include <algorithm>

namespace tarnel {

int availableCores() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
  const long n = sysconf(_SC_NPROCESSORS_ONLN);
  return n > 0 ? static_cast<int>(n) : 1;
}

}  // namespace tarnel
