/*
 * Writes one text to a file in binary mode, so line ends stay as given, and commits it last.
 */
#include "AtomicWrite.h"

#include "AtomicFile.h"
#include "General.h"

namespace tarnel {

void writeFileAtomically(const std::string& path, const std::string& text) {
  AtomicFile out(path, std::ios::out | std::ios::binary);
  if (!out.isOpen()) fatal("cannot write " + path + "\n");
  out.stream() << text;
  out.commit();
}

}  // namespace tarnel
