// Model directory files: weight pairs, vocabulary and child-slot count.
// Files another program reads are written through AtomicFile, so a reader
// sees the old complete file or the new one, and a failed write ends the run.
#include <filesystem>
#include <iostream>
#include <system_error>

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

void Tarnel::writeExtensions(const std::string& path) const {
  std::string lines;
  for (const auto& extension : options.extensions())
    if (extension.value != 0) lines += std::string(extension.key) + ' ' + std::to_string(extension.value) + '\n';
  if (lines.empty()) {
    std::error_code error;
    std::filesystem::remove(path, error);
    if (error) fatal("CANNOT REMOVE " + path + ": " + error.message() + "\n");
    return;
  }
  AtomicFile out(path);
  if (!out.isOpen()) fatal("CANNOT OPEN extensions FILE FOR WRITING\n");
  out.stream() << lines;
  out.commit();
}

void Tarnel::checkExtensions(const std::string& path, const myOptions& given) {
  myOptions recorded;
  std::ifstream in(path);
  if (in.is_open()) {
    std::string key, value;
    while (in >> key) {
      int* member = recorded.extensionMember(key);
      if (member == nullptr || !(in >> value) || (value != "0" && value != "1"))
        fatal("THE extensions FILE " + path + " HOLDS \"" + key.substr(0, 40) +
              "\", EXPECTED AN EXTENSION KEY AND 0 OR 1\n");
      *member = value == "1" ? 1 : 0;
    }
  }
  // Adam and the class weights only change how the weights were learnt, not
  // what they predict.
  auto describe = [](const myOptions& o) {
    std::string text;
    for (const auto& extension : o.extensions()) {
      const std::string key = extension.key;
      if (extension.value != 0 && key != "adam" && key != "balance") text += key + " ";
    }
    return text.empty() ? std::string("none") : text.substr(0, text.size() - 1);
  };
  if (describe(recorded) != describe(given))
    fatal("THE MODEL IN " + std::filesystem::path(path).parent_path().string() + " WAS TRAINED WITH EXTENSIONS " +
          describe(recorded) + "; ITS OPTIONS GIVE " + describe(given) + "\n");
}
