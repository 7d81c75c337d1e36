// Model directory files: weight pairs, vocabulary and child-slot count.
// Files another program reads are written through AtomicFile, so a reader
// sees the old complete file or the new one, and a failed write ends the run.
#include <iostream>

#include "AtomicFile.h"

#include "Console.h"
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
  console() << path << '\n';
  AtomicFile out(path);
  if (!out.isOpen()) fatal("CANNOT OPEN totalAtoms FILE\n");
  for (const std::string& symbol : totalAtoms) out.stream() << symbol << '\n';
  out.commit();
}

void Tarnel::readTotalAtoms(const std::string& path) {
  std::ifstream in(path);
  // Without its vocabulary a model cannot be checked against new molecules.
  if (!in.is_open()) fatal("CANNOT OPEN totalAtoms FILE\n");
  std::string word;
  while (in >> word) {
    Molecule::translateU(word);  // an unknown symbol is refused with its message
    totalAtoms.push_back(word);
  }
  if (totalAtoms.empty()) fatal("THE totalAtoms FILE " + path + " HOLDS NO ATOM SYMBOLS\n");
}

void Tarnel::writeMAX_CHILDREN(const std::string& path) {
  AtomicFile out(path);
  // The prediction program cannot use the model without this file.
  if (!out.isOpen()) fatal("CANNOT OPEN MAX_CHILDREN FILE FOR WRITING\n");
  out.stream() << MAX_CHILDREN;
  out.commit();
}

void Tarnel::readMAX_CHILDREN(const std::string& path) {
  const std::string failure = path + "\nCANNOT OPEN MAX_CHILDREN FILE FOR READING\n";
  std::ifstream in(path);
  if (!in.is_open()) fatal(failure);
  int value = 0;
  // A file that does not begin with a non-negative decimal integer is as unusable as a missing one.
  if (!(in >> value) || value < 0) fatal(failure);
  // Nothing may follow the number, and no node has more children than neighbours.
  std::string rest;
  if (in >> rest || value > Graph::maxNeighbours)
    fatal("THE MAX_CHILDREN FILE " + path + " IS NOT A CHILD-SLOT COUNT FROM 0 TO " +
          std::to_string(Graph::maxNeighbours) + "\n");
  MAX_CHILDREN = value;
}
