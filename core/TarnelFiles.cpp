// Model directory files: weight pairs, vocabulary and child-slot count.
#include <iostream>

#include "General.h"
#include "Tarnel.h"

void Tarnel::read(std::string onnPath, std::string mnnPath) {
  std::ifstream onnFile(onnPath);
  std::ifstream mnnFile(mnnPath);
  if (!onnFile.is_open()) fatal("CANNOT READ ONN MODEL\n");
  if (!mnnFile.is_open()) fatal("CANNOT OPEN MNN MODEL\n");
  ONN->read(onnFile, onnPath);
  MNN->read(mnnFile, mnnPath);
}

void Tarnel::write(std::ofstream& onnFile, std::ofstream& mnnFile) {
  ONN->write(onnFile);
  onnFile.close();
  MNN->write(mnnFile);
  mnnFile.close();
}

void Tarnel::writeTotalAtoms(const std::string& path) {
  std::cout << path << '\n';
  std::ofstream out(path, std::ios::trunc);
  if (!out.is_open()) fatal("CANNOT OPEN totalAtoms FILE\n");
  for (const std::string& symbol : totalAtoms) out << symbol << '\n';
}

void Tarnel::readTotalAtoms(const std::string& path) {
  std::ifstream in(path);
  if (!in.is_open()) {
    std::cerr << "CANNOT OPEN totalAtoms FILE\n";
    return;
  }
  std::string word;
  while (in >> word) totalAtoms.push_back(word);
}

void Tarnel::writeMAX_CHILDREN(const std::string& path) {
  std::ofstream out(path, std::ios::trunc);
  if (out.is_open()) {
    out << MAX_CHILDREN;
  } else {
    std::cerr << "CANNOT OPEN MAX_CHILDREN FILE FOR WRITING\n";
  }
}

void Tarnel::readMAX_CHILDREN(const std::string& path) {
  const std::string failure = path + "\nCANNOT OPEN MAX_CHILDREN FILE FOR READING\n";
  std::ifstream in(path);
  if (!in.is_open()) fatal(failure);
  int value = 0;
  // A file that does not begin with a non-negative decimal integer is as unusable as a missing one.
  if (!(in >> value) || value < 0) fatal(failure);
  MAX_CHILDREN = value;
}
