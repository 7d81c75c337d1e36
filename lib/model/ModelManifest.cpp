#include "ModelManifest.h"

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "AtomicFile.h"
#include "Error.h"
#include "General.h"
#include "ModelFileRead.h"
#include "Molecule.h"
#include "TextFiles.h"

namespace tarnel {

namespace {

// Written as the key of the first line, with the format version as its value; the parser looks it
// up like any other key.
const char* const kMagic = "tarnel-model-directory";

// Values are one line each: backslashes and line ends are escaped.
std::string escaped(const std::string& text) {
  std::string out;
  for (char c : text) {
    // The backslash itself has to be escaped, or a value holding a backslash followed by the
    // letter n would come back as a line end.
    if (c == '\\') out += "\\\\";
    else if (c == '\n') out += "\\n";
    else if (c == '\r') out += "\\r";
    else out += c;
  }
  return out;
}

// Reverses escaped. Returns false for a backslash at the end of the text or before any character
// but a backslash, n or r; out then holds just the part decoded so far.
bool unescaped(const std::string& text, std::string& out) {
  out.clear();
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\') {
      out += text[i];
      continue;
    }
    // Steps onto the character after the backslash; the loop's own increment then moves past the
    // pair.
    if (++i == text.size()) return false;
    if (text[i] == '\\') out += '\\';
    else if (text[i] == 'n') out += '\n';
    else if (text[i] == 'r') out += '\r';
    else return false;
  }
  return true;
}

const char* yesNo(bool value) { return value ? "yes" : "no"; }

// One line of the manifest, and where it came from for messages.
struct Line {
  // Counted from 1 with blank lines included, so it matches what an editor shows.
  int number = 0;
  std::string value;
};

class Reader {
 public:
  Reader(std::istream& in, const std::string& source) : source_(source) {
    std::string text;
    int number = 0;
    while (std::getline(in, text)) {
      ++number;
      // A manifest edited on another system may end its lines with CR LF.
      if (!text.empty() && text.back() == '\r') text.pop_back();
      if (text.empty()) continue;
      const std::size_t space = text.find(' ');
      const std::string key = text.substr(0, space);
      Line line{number, space == std::string::npos ? "" : text.substr(space + 1)};
      if (key == "option" || key == "model" || key == "file" || key == "target" || key == "tune")
        lists_[key].push_back(line);
      else if (!single_.emplace(key, line).second)
        fail(number, "the key " + key + " appears twice");
    }
    if (in.bad()) fatal(source_ + ": error while reading\n");
  }

  [[noreturn]] void fail(int line, const std::string& why) const {
    fatal(source_ + ": line " + std::to_string(line) + ": " + why + "\n");
  }
  [[noreturn]] void failWhole(const std::string& why) const { fatal(source_ + ": " + why + "\n"); }

  // Fails when the key is missing, so ask has() first for an optional one. The reference stays
  // good for the Reader's life, as single_ is not changed after construction.
  const Line& line(const std::string& key) {
    const auto it = single_.find(key);
    if (it == single_.end()) failWhole("no " + key + " line");
    used_.insert(key);
    return it->second;
  }
  bool has(const std::string& key) const { return single_.count(key) != 0; }
  std::string text(const std::string& key) {
    const Line& l = line(key);
    std::string value;
    if (!unescaped(l.value, value)) fail(l.number, "the value of " + key + " has a broken escape");
    return value;
  }
  long integer(const std::string& key, long min, long max) {
    const Line& l = line(key);
    return integerOf(l, l.value, key, min, max);
  }
  // Takes the word apart from its line, so one word of a longer line can be checked while the
  // message still gives the line's number. Both limits are allowed values. The word is parsed as
  // an int, so a limit beyond int's range admits nothing more.
  long integerOf(const Line& l, const std::string& word, const std::string& what, long min, long max) const {
    int value = 0;
    if (!parseWholeInt(word, value) || value < min || value > max)
      fail(l.number, what + " is \"" + word.substr(0, 40) + "\", expected a whole number from " +
                         std::to_string(min) + " to " + std::to_string(max));
    return value;
  }
  double real(const std::string& key) {
    const Line& l = line(key);
    double value = 0;
    if (!parseWholeReal(l.value, value)) fail(l.number, key + " is \"" + l.value.substr(0, 40) + "\", expected a number");
    return value;
  }
  bool flag(const std::string& key) {
    const Line& l = line(key);
    if (l.value != "yes" && l.value != "no") fail(l.number, key + " must be yes or no");
    return l.value == "yes";
  }
  // A key that did not occur gets an empty list instead of a failure, so callers must check the
  // size themselves where at least one line is required.
  const std::vector<Line>& list(const std::string& key) { return lists_[key]; }
  // Keys nobody asked for are refused: a misspelt key would otherwise be lost.
  void refuseUnknown() const {
    // Covers the single keys; option, model and file lines are judged by the code that reads them.
    for (const auto& entry : single_)
      if (used_.count(entry.first) == 0) fail(entry.second.number, "unknown key " + entry.first);
  }

 private:
  std::string source_;
  std::map<std::string, Line> single_;
  std::map<std::string, std::vector<Line>> lists_;
  std::set<std::string> used_;
};

}  // namespace

std::vector<std::string> Manifest::targetNames() const {
  return targetSources.empty() ? std::vector<std::string>{targetSource} : targetSources;
}

std::string manifestText(const Manifest& m) {
  std::ostringstream out;
  out << kMagic << ' ' << m.formatVersion << '\n'
      << "program-version " << escaped(m.programVersion) << '\n'
      << "command-line " << escaped(m.commandLine) << '\n'
      << "input " << escaped(m.input) << '\n'
      << "input-sha256 " << m.inputSha256 << '\n'
      << "input-format " << m.conversion.inputFormat << '\n'
      << "smiles-column " << escaped(m.conversion.smilesColumn) << '\n'
      << "target-source " << escaped(m.targetSource) << '\n';
  // Lines a model of one regression target has no use for are left out, so
  // its manifest reads as before.
  if (m.targetSources.size() > 1)
    for (std::size_t k = 0; k < m.targetSources.size(); ++k) out << "target " << k << ' ' << escaped(m.targetSources[k]) << '\n';
  if (m.classification()) out << "task classification\n";
  out
      << "logp-source " << escaped(m.conversion.logPSource.empty() ? "crippen" : "column") << '\n';
  if (!m.conversion.logPSource.empty()) out << "logp-column " << escaped(m.conversion.logPSource) << '\n';
  out << "explicit-h " << yesNo(m.conversion.record.explicitH) << '\n'
      << "aromatic " << yesNo(m.conversion.record.aromatic) << '\n'
      << "standardize " << standardizeText(m.conversion.record.standardize) << '\n'
      << "molecules-read " << m.moleculesRead << '\n'
      << "molecules-skipped " << m.moleculesSkipped << '\n'
      << "training-molecules " << m.trainingMolecules << '\n'
      << "validation-molecules " << m.validationMolecules << '\n'
      << "validation-share " << shortestDecimal(m.validationShare) << '\n'
      << "split-seed " << m.splitSeed << '\n';
  std::istringstream options(modelOptionsText(m.options));
  std::string optionLine;
  while (std::getline(options, optionLine)) out << "option " << optionLine << '\n';
  out << "vocabulary";
  for (const std::string& symbol : m.vocabulary) out << ' ' << symbol;
  out << '\n' << "max-children " << m.maxChildren << '\n' << "bounds";
  for (double b : m.bounds) out << ' ' << shortestDecimal(b);
  out << '\n' << "models " << m.models.size() << '\n';
  for (std::size_t k = 0; k < m.models.size(); ++k) {
    out << "model " << k << " seed " << m.models[k].seed << " epochs";
    for (int e : m.models[k].keptEpochs) out << ' ' << e;
    out << '\n';
  }
  for (const auto& file : m.files) out << "file " << file.second << ' ' << file.first << '\n';
  for (const std::string& line : m.tune) out << "tune " << escaped(line) << '\n';
  return out.str();
}

Manifest parseManifest(std::istream& in, const std::string& source) {
  Reader r(in, source);
  Manifest m;
  {
    const Line& head = r.line(kMagic);
    m.formatVersion = static_cast<int>(r.integerOf(head, head.value, "the format version", 1, 1000000));
    if (m.formatVersion > Manifest::kFormatVersion)
      r.fail(head.number, "format version " + head.value + " is newer than this program's (" +
                              std::to_string(Manifest::kFormatVersion) + "); use a newer tarnel");
  }
  m.programVersion = r.text("program-version");
  m.commandLine = r.text("command-line");
  m.input = r.text("input");
  m.inputSha256 = r.text("input-sha256");
  m.conversion.inputFormat = r.text("input-format");
  const std::string format = m.conversion.inputFormat;
  if (format != "csv" && format != "sdf" && format != "smiles" && format != "dataset")
    r.fail(r.line("input-format").number, "input-format must be csv, sdf, smiles or dataset");
  m.conversion.smilesColumn = r.text("smiles-column");
  m.targetSource = r.text("target-source");
  for (const Line& l : r.list("target")) {
    const std::size_t space = l.value.find(' ');
    std::string name;
    if (space == std::string::npos || !unescaped(l.value.substr(space + 1), name))
      r.fail(l.number, "expected \"target K NAME\"");
    if (r.integerOf(l, l.value.substr(0, space), "the target number", 0, 1024) != static_cast<long>(m.targetSources.size()))
      r.fail(l.number, "target lines must be numbered 0, 1, ... in order");
    m.targetSources.push_back(name);
  }
  const bool classificationTask = r.has("task") && r.text("task") == "classification";
  if (r.has("task") && !classificationTask) r.fail(r.line("task").number, "task must be classification (or absent, for regression)");
  const std::string logPSource = r.text("logp-source");
  if (logPSource == "column") {
    m.conversion.logPSource = r.text("logp-column");
    if (m.conversion.logPSource.empty()) r.fail(r.line("logp-column").number, "logp-column is empty");
  } else if (logPSource != "crippen") {
    r.fail(r.line("logp-source").number, "logp-source must be crippen or column");
  }
  m.conversion.record.explicitH = r.flag("explicit-h");
  m.conversion.record.aromatic = r.flag("aromatic");
  if (!parseStandardize(r.text("standardize"), m.conversion.record.standardize))
    r.fail(r.line("standardize").number, "standardize must be none or a comma list of cleanup, largest-fragment, neutralize, canonical-order");
  m.moleculesRead = r.integer("molecules-read", 0, 2147483647L);
  m.moleculesSkipped = r.integer("molecules-skipped", 0, 2147483647L);
  m.trainingMolecules = static_cast<int>(r.integer("training-molecules", 1, 2147483647L));
  m.validationMolecules = static_cast<int>(r.integer("validation-molecules", 2, 2147483647L));
  m.validationShare = r.real("validation-share");
  {
    const Line& l = r.line("split-seed");
    std::istringstream word(l.value);
    std::uint64_t seed = 0;
    std::string rest;
    if (l.value.empty() || l.value[0] == '-' || !(word >> seed) || (word >> rest))
      r.fail(l.number, "split-seed must be a whole number of 0 or more");
    m.splitSeed = seed;
  }

  std::string optionText;
  for (const Line& l : r.list("option")) optionText += l.value + '\n';
  if (r.list("option").empty()) r.failWhole("no option lines");
  {
    std::istringstream options(optionText);
    // The lines name every option but the extensions that are off: those read
    // over the original model's options, not over today's defaults.
    m.options = tarnel::extensionsOff(tarnel::ModelOptions());
    readModelOptions(options, source + " (option lines)", m.options);
    checkModelOptions(m.options, source + " (option lines)");
  }

  {
    const Line& l = r.line("vocabulary");
    m.vocabulary = wordsOf(l.value);
    if (m.vocabulary.empty()) r.fail(l.number, "the vocabulary holds no element");
    for (const std::string& symbol : m.vocabulary) {
      bool known = false;
      for (int code = 0; Molecule::atomCodeSymbol(code) != nullptr; ++code)
        if (symbol == Molecule::atomCodeSymbol(code)) known = true;
      if (!known) r.fail(l.number, "the vocabulary holds \"" + symbol.substr(0, 40) + "\", which is no element");
    }
  }
  m.maxChildren = static_cast<int>(r.integer("max-children", 0, 40));
  {
    const Line& l = r.line("bounds");
    for (const std::string& word : wordsOf(l.value)) {
      double value = 0;
      if (!parseWholeReal(word, value)) r.fail(l.number, "bound \"" + word.substr(0, 40) + "\" is not a number");
      m.bounds.push_back(value);
    }
    const std::size_t expected = 6 + 2 * static_cast<std::size_t>(m.targets() - 1);
    if (m.bounds.size() != expected)
      r.fail(l.number, "bounds must hold " + std::to_string(expected) + " numbers (6, and 2 per further target)");
  }
  if (classificationTask != m.classification())
    r.failWhole(classificationTask ? "task classification, but the option classification is 0"
                                   : "the option classification is 1, but there is no task classification line");
  if (!m.targetSources.empty() && static_cast<int>(m.targetSources.size()) != m.targets())
    r.failWhole("the model has " + std::to_string(m.targets()) + " outputs but " +
                std::to_string(m.targetSources.size()) + " target lines");
  if (m.targetSources.empty() && m.targets() > 1)
    r.failWhole("the model has " + std::to_string(m.targets()) + " outputs but no target lines");
  if (!m.targetSources.empty() && m.targetSources[0] != m.targetSource)
    r.failWhole("target 0 is not the target-source");
  const long models = r.integer("models", 1, 10000);
  const std::vector<Line>& modelLines = r.list("model");
  if (static_cast<long>(modelLines.size()) != models)
    r.failWhole("models says " + std::to_string(models) + " but there are " + std::to_string(modelLines.size()) +
                " model lines");
  for (std::size_t k = 0; k < modelLines.size(); ++k) {
    const Line& l = modelLines[k];
    const std::vector<std::string> w = wordsOf(l.value);
    if (w.size() < 5 || w[1] != "seed" || w[3] != "epochs")
      r.fail(l.number, "expected \"model K seed S epochs E...\"");
    if (r.integerOf(l, w[0], "the model number", 0, 10000) != static_cast<long>(k))
      r.fail(l.number, "model lines must be numbered 0, 1, ... in order");
    SeedModel seed;
    seed.seed = static_cast<int>(r.integerOf(l, w[2], "the seed", -2147483647L, 2147483647L));
    for (std::size_t i = 4; i < w.size(); ++i)
      seed.keptEpochs.push_back(static_cast<int>(r.integerOf(l, w[i], "a kept epoch", 0, 2147483647L)));
    m.models.push_back(seed);
  }
  for (const Line& l : r.list("file")) {
    const std::size_t space = l.value.find(' ');
    const std::string digest = l.value.substr(0, space);
    const std::string path = space == std::string::npos ? "" : l.value.substr(space + 1);
    const bool hex = digest.size() == 64 && digest.find_first_not_of("0123456789abcdef") == std::string::npos;
    if (!hex || path.empty()) r.fail(l.number, "expected \"file SHA256 PATH\"");
    // Every path stays inside the directory, so the manifest cannot point elsewhere.
    if (path[0] == '/' || path.find("..") != std::string::npos)
      r.fail(l.number, "the path " + path + " leaves the model directory");
    m.files.emplace_back(path, digest);
  }
  for (const Line& l : r.list("tune")) {
    std::string line;
    if (!unescaped(l.value, line)) r.fail(l.number, "the tune line has a broken escape");
    m.tune.push_back(line);
  }
  r.refuseUnknown();
  return m;
}

void saveManifest(const std::string& dir, const Manifest& manifest) {
  AtomicFile out(dir + "/" + kManifestName);
  if (!out.isOpen()) fatal("cannot write " + dir + "/" + kManifestName + "\n");
  // The text is built in full and streamed before commit, which must stay the last step.
  out.stream() << manifestText(manifest);
  out.commit();
}

Manifest loadManifest(const std::string& dir, std::string* text) {
  const std::string path = dir + "/" + kManifestName;
  std::error_code ec;
  if (std::filesystem::symlink_status(path, ec).type() == std::filesystem::file_type::not_found)
    fatal("cannot open " + path + " (is " + dir + " a model directory made by tarnel train?)\n");
  std::string read = readModelFile(dir, kManifestName);
  std::istringstream in(read);
  Manifest manifest = parseManifest(in, path);
  if (text != nullptr) *text = std::move(read);
  return manifest;
}

}  // namespace tarnel
