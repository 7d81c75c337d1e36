#include "Progress.h"

#include <cmath>
#include <algorithm>
#include <cstdio>

namespace tarnel {

std::string durationText(double seconds) {
  const long s = std::lround(std::max(0.0, seconds));
  char buffer[32];
  if (s < 60)
    std::snprintf(buffer, sizeof buffer, "%lds", s);
  else if (s < 3600)
    std::snprintf(buffer, sizeof buffer, "%ldm%02lds", s / 60, s % 60);
  else
    std::snprintf(buffer, sizeof buffer, "%ldh%02ldm", s / 3600, (s % 3600) / 60);
  return buffer;
}

std::string progressLine(int done, int total, int failed, double elapsed) {
  std::string line = "[" + std::to_string(done) + "/" + std::to_string(total) + "] " + std::to_string(failed) +
                     " failed, elapsed " + durationText(elapsed);
  if (done > 0 && done < total)
    line += ", about " + durationText(elapsed * (total - done) / done) + " left";
  return line;
}

}  // namespace tarnel
