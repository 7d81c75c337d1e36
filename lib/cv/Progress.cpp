/*
 * Builds the status text from counts and seconds; 3 of 12 runs after 60 s leave 60 * 9 / 3 = 180
 * s.
 */
#include "Progress.h"

#include "ProgressLine.h"

namespace tarnel {

std::string progressLine(int done, int total, int failed, double elapsed) {
  std::string line = "[" + std::to_string(done) + "/" + std::to_string(total) + "] " + std::to_string(failed) +
                     " failed, elapsed " + tarnel::durationText(elapsed);
  // Without a finished run the estimate would divide by zero.
  if (done > 0 && done < total)
    line += ", about " + tarnel::durationText(elapsed * (total - done) / done) + " left";
  return line;
}

}  // namespace tarnel
