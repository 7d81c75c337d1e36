#include "Experiment.h"

#include <charconv>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "CvError.h"
#include "NumberText.h"

namespace tarnel {

namespace {

std::string hexText(std::uint64_t value) {
  char buffer[17];
  std::snprintf(buffer, sizeof buffer, "%016llx", static_cast<unsigned long long>(value));
  return buffer;
}

std::uint64_t parseHex(const std::string& text, const std::string& what) {
  std::uint64_t value = 0;
  const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
  if (text.size() != 16 || ec != std::errc() || ptr != text.data() + text.size())
    throw CvError(what + ": expected 16 hexadecimal digits, got '" + text + "'");
  return value;
}

}  // namespace

void checkTestIdentifier(const std::string& test) {
  if (test.empty()) throw CvError("the test identifier (-t) is missing");
  // The trainer would take "-t -d" for two options and fail every run.
  if (test.front() == '-') throw CvError("test identifier '" + test + "' must not start with '-'");
  if (test == "." || test == ".." || test.find("..") != std::string::npos)
    throw CvError("test identifier '" + test + "' must not contain '..'");
  for (const char c : test) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                    c == '.' || c == '_' || c == '-';
    if (!ok)
      throw CvError("test identifier '" + test + "' may hold only letters, digits, '.', '_' and '-'");
  }
}

void checkDataName(const std::string& name) {
  if (name.empty()) throw CvError("the data set name (-d) is missing");
  if (name.front() == '/') throw CvError("data set name '" + name + "' must be a name under data/, not an absolute path");
  std::istringstream parts(name);
  std::string part;
  while (std::getline(parts, part, '/'))
    if (part == "..") throw CvError("data set name '" + name + "' must not contain '..'");
  for (const char c : name)
    if (c == '\n' || c == '\0') throw CvError("data set name must be one line");
}

void writeExperiment(const Experiment& e) {
  const std::string path = e.at(e.descriptionPath());
  std::ofstream out(path, std::ios::trunc);
  out << "data " << e.data << '\n'
      << "folds " << e.folds << '\n'
      << "models " << e.models << '\n'
      << "molecules " << e.molecules << '\n'
      << "seed " << e.seed << '\n'
      << "validation " << shortestText(e.validationShare) << '\n'
      << "databytes " << e.dataBytes << '\n'
      << "datasum " << hexText(e.dataChecksum) << '\n';
  for (const std::uint64_t sum : e.listChecksums) out << "listsum " << hexText(sum) << '\n';
  out.close();
  if (!out) throw CvError("cannot write " + path);
}

Experiment readExperiment(const std::string& dir, const std::string& test) {
  checkTestIdentifier(test);
  Experiment e;
  e.dir = dir;
  e.test = test;
  const std::string path = e.at(e.descriptionPath());
  std::ifstream in(path);
  if (!in) throw CvError("cannot open " + path + " (make the experiment with 'tarnelCV split' first)");
  std::string line;
  int seen = 0;
  while (std::getline(in, line)) {
    const std::size_t blank = line.find(' ');
    if (line.empty()) continue;
    if (blank == std::string::npos) throw CvError(path + ": malformed line '" + line + "'");
    const std::string key = line.substr(0, blank);
    const std::string value = line.substr(blank + 1);
    const std::string what = path + ": " + key;
    if (key == "data") {
      checkDataName(value);
      e.data = value;
    } else if (key == "folds") {
      e.folds = static_cast<int>(parseInteger(value, what));
    } else if (key == "models") {
      e.models = static_cast<int>(parseInteger(value, what));
    } else if (key == "molecules") {
      e.molecules = static_cast<int>(parseInteger(value, what));
    } else if (key == "seed") {
      e.seed = static_cast<std::uint64_t>(parseInteger(value, what));
    } else if (key == "validation") {
      e.validationShare = parseReal(value, what);
    } else if (key == "databytes") {
      e.dataBytes = static_cast<std::uint64_t>(parseInteger(value, what));
    } else if (key == "datasum") {
      e.dataChecksum = parseHex(value, what);
    } else if (key == "listsum") {
      e.listChecksums.push_back(parseHex(value, what));
    } else {
      throw CvError(path + ": unknown key '" + key + "'");
    }
    ++seen;
  }
  if (e.data.empty() || e.folds < 1 || e.models < 1 || e.folds > 100000 || e.models > 100000)
    throw CvError(path + ": needs data, folds and models (" + std::to_string(seen) + " keys read)");
  return e;
}

}  // namespace tarnel
