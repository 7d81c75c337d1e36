#pragma once
// The one way a program writes a result file whole: through AtomicFile, so a
// reader sees the old file or the new one, and a FIFO or a device named as
// the output is fed, never replaced.

#include <string>

namespace tarnel {

// Writes `text` as the whole of `path`; a failure throws Fatal naming the file.
void writeFileAtomically(const std::string& path, const std::string& text);

}  // namespace tarnel
