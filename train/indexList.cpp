/*
 * Reads a count and then that many molecule indices, checking each against the data set's size as
 * it arrives. The first bad word ends the reading with a Fatal that says where it stood and what
 * was found.
 */
#include "indexList.h"

#include <algorithm>
#include <fstream>

#include "General.h"

namespace {

// Reads one whole-word integer; false at the end of the stream or on a non-number.
bool readInteger(std::istream& in, int& value, std::string& word) {
  if (!(in >> word)) {
    // At the end of the stream a failed extraction can leave the previous word in place; the empty
    // word tells found() that the file ended.
    word.clear();
    return false;
  }
  return parseWholeInt(word, value);
}

std::string found(const std::string& word) {
  return word.empty() ? "the end of the file" : "\"" + word.substr(0, 40) + "\"";
}

}  // namespace

std::vector<int> readIndexList(std::istream& in, const std::string& fileName, int numMolecules) {
  std::string word;
  int count = 0;
  if (!readInteger(in, count, word))
    fatal("LIST FILE " + fileName + ": expected the number of entries, found " + found(word) + "\n");
  std::vector<int> list;
  if (count <= 0) return list;
  // The reservation is capped at 1048576 entries, so an absurd count fails at its first missing
  // entry and not in a huge allocation.
  list.reserve(static_cast<std::size_t>(std::min(count, 1 << 20)));
  for (int k = 1; k <= count; ++k) {
    int index = 0;
    if (!readInteger(in, index, word))
      fatal("LIST FILE " + fileName + ": entry " + std::to_string(k) + " of " + std::to_string(count) +
            ": expected a molecule index, found " + found(word) + "\n");
    if (index < 0 || index >= numMolecules)
      fatal("LIST FILE " + fileName + ": entry " + std::to_string(k) + " of " + std::to_string(count) + " is " +
            std::to_string(index) + ", outside the data set's molecules 0 to " + std::to_string(numMolecules - 1) +
            "\n");
    list.push_back(index);
  }
  return list;
}

bool readIndexListFile(const std::string& path, int numMolecules, std::vector<int>& list) {
  std::ifstream file(path);
  if (!file) return false;
  // The assignment happens after the whole list is read, so a Fatal leaves the caller's list
  // unchanged.
  list = readIndexList(file, path, numMolecules);
  return true;
}
