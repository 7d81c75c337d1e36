/*
 * Reads a file in binary mode, so no line ending is translated, and splits text at runs of
 * whitespace, which yield no empty words.
 */
#include "TextFiles.h"

#include <fstream>
#include <sstream>

#include "General.h"

namespace tarnel {

std::string readWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) fatal("cannot open " + path + "\n");
  std::ostringstream text;
  // An empty file sets failbit on text alone, so it returns "".
  text << in.rdbuf();
  if (in.bad()) fatal("error while reading " + path + "\n");
  return text.str();
}

std::vector<std::string> wordsOf(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> out;
  std::string word;
  while (in >> word) out.push_back(word);
  return out;
}

}  // namespace tarnel
