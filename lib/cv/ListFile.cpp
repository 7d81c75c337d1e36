#include "ListFile.h"

#include <fstream>

#include "CvError.h"
#include "NumberText.h"

namespace tarnel {

void writeListFile(const std::string& path, const std::vector<int>& indices) {
  std::ofstream out(path, std::ios::trunc);
  out << indices.size() << '\n';
  for (const int i : indices) out << i << '\n';
  out.close();
  if (!out) throw CvError("cannot write " + path);
}

std::vector<int> readListFile(const std::string& path) {
  std::ifstream in(path);
  if (!in) throw CvError("cannot open " + path);
  std::string word;
  if (!(in >> word)) throw CvError(path + ": empty list file");
  const long long count = parseInteger(word, path + ": count");
  std::vector<int> indices;
  for (long long i = 0; i < count; ++i) {
    if (!(in >> word))
      throw CvError(path + ": ends after " + std::to_string(i) + " of " + std::to_string(count) + " indices");
    const long long index = parseInteger(word, path + ": index " + std::to_string(i));
    if (index < 0 || index > 2147483647LL) throw CvError(path + ": index " + std::to_string(i) + " out of range");
    indices.push_back(static_cast<int>(index));
  }
  return indices;
}

}  // namespace tarnel
