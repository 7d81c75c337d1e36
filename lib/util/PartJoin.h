#pragma once
// Joins the parts of a sharded run into one CSV: the header row once, then
// every part's rows in the parts' order.

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace tarnel {

// Called with every byte of part `part` once, in order (for checking it).
using PartObserver = std::function<void(std::size_t part, const char* data, std::size_t length)>;
// Called after a part was read whole; it may throw to stop the join.
using PartDone = std::function<void(std::size_t part)>;

// Writes `output` atomically: a reader sees the old file or the whole new one.
// Every part must start with the same header row (quoted fields may hold line
// ends). Throws Fatal naming the part that cannot be read or has another
// header; the output is then left as it was.
void joinParts(const std::vector<std::string>& parts, const std::string& output,
               const PartObserver& observe = nullptr, const PartDone& done = nullptr);

}  // namespace tarnel
