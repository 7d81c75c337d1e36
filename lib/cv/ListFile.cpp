#include "ListFile.h"

#include <fstream>

#include "Error.h"
#include "indexList.h"

namespace tarnel {

void writeListFile(const std::string& path, const std::vector<int>& indices) {
  std::ofstream out(path, std::ios::trunc);
  out << indices.size() << '\n';
  for (const int i : indices) out << i << '\n';
  out.close();
  if (!out) throw tarnel::Error("cannot write " + path);
}

std::vector<int> readListFile(const std::string& path, int molecules) {
  std::ifstream in(path);
  if (!in) throw tarnel::Error("cannot open " + path);
  return readIndexList(in, path, molecules);
}

}  // namespace tarnel
