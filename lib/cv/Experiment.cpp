/*
 * Stores an experiment's description as lines of a key, a blank and a value, and reads it back.
 * writeExperiment() and readExperiment() have to agree on the keys: the reader refuses one it does
 * not know, so a key added to the writer needs a branch in the reader. The reader also passes the
 * test identifier and the data name through the two check functions; the writer takes both as they
 * are. Failed checks end in a tarnel::Error that names the offending field.
 */
#include "Experiment.h"

#include <charconv>
#include <fstream>
#include <sstream>

#include "Error.h"
#include "General.h"
#include "NumberText.h"
#include "AtomicWrite.h"

namespace tarnel {

namespace {

// A recorded digest: 64 lowercase hexadecimal digits.
std::string parseDigest(const std::string& text, const std::string& what) {
  // Upper-case digits are refused, so a digest has just one accepted spelling.
  const bool hex = text.size() == 64 && text.find_first_not_of("0123456789abcdef") == std::string::npos;
  if (!hex) throw tarnel::Error(what + ": expected 64 hexadecimal digits, got '" + text + "'");
  return text;
}

// The 64-bit checksums an earlier version recorded: checked for form, not used.
void parseEarlierChecksum(const std::string& text, const std::string& what) {
  std::uint64_t value = 0;
  // from_chars stops at the first character that is no hexadecimal digit and still reports
  // success, so the end pointer is compared as well. Sixteen digits always fit 64 bits.
  const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
  if (text.size() != 16 || ec != std::errc() || ptr != text.data() + text.size())
    throw tarnel::Error(what + ": expected 16 hexadecimal digits, got '" + text + "'");
}

}  // namespace

void checkTestIdentifier(const std::string& test) {
  // Has to come first: front() needs a string that is not empty.
  if (test.empty()) throw tarnel::Error("the test identifier (-t) is missing");
  // The trainer would take "-t -d" for two options and fail every run.
  if (test.front() == '-') throw tarnel::Error("test identifier '" + test + "' must not start with '-'");
  // Two dots are refused anywhere, so "a..b" fails while "a.b" passes.
  if (test == "." || test == ".." || test.find("..") != std::string::npos)
    throw tarnel::Error("test identifier '" + test + "' must not contain '..'");
  for (const char c : test) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                    c == '.' || c == '_' || c == '-';
    if (!ok)
      throw tarnel::Error("test identifier '" + test + "' may hold only letters, digits, '.', '_' and '-'");
  }
}

void checkDataName(const std::string& name) {
  if (name.empty()) throw tarnel::Error("the data set name (-d) is missing");
  if (name.front() == '/') throw tarnel::Error("data set name '" + name + "' must be a name under data/, not an absolute path");
  // Unlike a test identifier, a data name may have several parts. Only a whole part of two dots is
  // refused: "sets/../b" fails, "sets/a..b" passes.
  std::istringstream parts(name);
  std::string part;
  while (std::getline(parts, part, '/'))
    if (part == "..") throw tarnel::Error("data set name '" + name + "' must not contain '..'");
  // A line break in the name would split its line in the description file.
  for (const char c : name)
    if (c == '\n' || c == '\0') throw tarnel::Error("data set name must be one line");
}

void writeExperiment(const Experiment& e) {
  const std::string path = e.at(e.descriptionPath());
  std::ostringstream out;
  out << "data " << e.data << '\n'
      << "folds " << e.folds << '\n'
      << "models " << e.models << '\n'
      << "molecules " << e.molecules << '\n'
      << "seed " << e.seed << '\n'
      << "validation " << shortestDecimal(e.validationShare) << '\n'
      << "databytes " << e.dataBytes << '\n';
  // Left out when empty, because parseDigest() would refuse the empty value on reading.
  if (!e.dataSha256.empty()) out << "datasha256 " << e.dataSha256 << '\n';
  for (const std::string& sum : e.listSha256) out << "listsha256 " << sum << '\n';
  tarnel::writeFileAtomically(path, out.str());
}

Experiment readExperiment(const std::string& dir, const std::string& test) {
  // Checked before the identifier goes into the path below.
  checkTestIdentifier(test);
  Experiment e;
  e.dir = dir;
  e.test = test;
  const std::string path = e.at(e.descriptionPath());
  std::ifstream in(path);
  if (!in) throw tarnel::Error("cannot open " + path + " (make the experiment with 'tarnelCV split' first)");
  std::string line;
  int seen = 0;
  while (std::getline(in, line)) {
    // Splits at the first blank only, so a value may hold blanks itself: "data my set" gives the
    // key "data" and the value "my set".
    const std::size_t blank = line.find(' ');
    if (line.empty()) continue;
    if (blank == std::string::npos) throw tarnel::Error(path + ": malformed line '" + line + "'");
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
    } else if (key == "datasha256") {
      e.dataSha256 = parseDigest(value, what);
    } else if (key == "listsha256") {
      // Digests add up in file order, one for each line; with the other keys that store a value, a
      // repeated line replaces the earlier one.
      e.listSha256.push_back(parseDigest(value, what));
    } else if (key == "datasum" || key == "listsum") {
      parseEarlierChecksum(value, what);
      // Only the presence of such lines is kept; their values are dropped.
      e.earlierChecksums = true;
    } else {
      throw tarnel::Error(path + ": unknown key '" + key + "'");
    }
    ++seen;
  }
  // Just these three keys are required; the others keep the defaults of Experiment when absent.
  // Folds and models may each be 1 to 100000, both ends included. The number in the message counts
  // accepted lines, so a repeated key counts again.
  if (e.data.empty() || e.folds < 1 || e.models < 1 || e.folds > 100000 || e.models > 100000)
    throw tarnel::Error(path + ": needs data, folds and models (" + std::to_string(seen) + " keys read)");
  return e;
}

}  // namespace tarnel
