/*
 * Composes a list in memory and hands it over in one atomic write, and reads one back through
 * readIndexList, giving it the molecule count as the limit for the indices.
 */
#include "ListFile.h"

#include <fstream>
#include <sstream>

#include "AtomicWrite.h"
#include "Error.h"
#include "indexList.h"

namespace tarnel {

void writeListFile(const std::string& path, const std::vector<int>& indices) {
  std::ostringstream out;
  out << indices.size() << '\n';
  for (const int i : indices) out << i << '\n';
  tarnel::writeFileAtomically(path, out.str());
}

std::vector<int> readListFile(const std::string& path, int molecules) {
  std::ifstream in(path);
  if (!in) throw tarnel::Error("cannot open " + path);
  return readIndexList(in, path, molecules);
}

}  // namespace tarnel
