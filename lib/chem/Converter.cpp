#include "Converter.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>

#include "AtomicFile.h"
#include "CsvSource.h"
#include "General.h"
#include "MoleculeToRecord.h"
#include "NumberText.h"
#include "TextHelpers.h"
#include "RecordWriter.h"
#include "SameFile.h"
#include "SdSource.h"
#include "OutputCheck.h"

namespace tarnel {


namespace {

// The record name is one word of the data set: blanks and control
// characters in an id become underscores.
std::string recordName(const std::string& id, long row) {
  if (id.empty()) return "mol" + std::to_string(row);
  std::string name = id;
  for (char& c : name)
    if (static_cast<unsigned char>(c) <= ' ' || c == '\x7f') c = '_';
  return name;
}

// The row map is tab-separated, one line per record.
std::string indexField(std::string id) {
  for (char& c : id)
    if (c == '\t' || c == '\n' || c == '\r') c = ' ';
  return id;
}

std::unique_ptr<MoleculeSource> openSource(const ConvertOptions& o, std::istream& in) {
  if (o.format == ConvertOptions::Format::sdf)
    return std::make_unique<SdSource>(in, SdProperties{o.targetProp, o.logPProp, o.idProp, o.moreTargetProps});
  return std::make_unique<CsvSource>(in, o.input,
                                     CsvColumns{o.smilesCol, o.targetCol, o.logPCol, o.idCol, o.moreTargetCols, ""},
                                     o.delimiter);
}

// An output over an input would destroy it, and two outputs in one file would
// leave one of them; both are refused before anything is read or written.
void checkOutputPaths(const ConvertOptions& o) {
  const auto refuse = [](const std::string& what, const std::string& path, const std::string& other) {
    fatal("tarnelConvert: " + what + " " + path + " is the same file as " + other + "\n");
  };
  if (sameFile(o.output, o.input)) refuse("-o", o.output, "the input " + o.input);
  if (sameFile(o.index, o.input)) refuse("--index", o.index, "the input " + o.input);
  if (sameFile(o.index, o.output)) refuse("--index", o.index, "the data set (-o) " + o.output);
}

// The data set and its row map describe each other: both are written in full
// to temporary files before either is renamed into place, so a failure leaves
// the old pair (or none) behind, never a new data set with an old map.
void writePair(const std::string& dataPath, const std::string& dataText, const std::string& indexPath,
               const std::string& indexText) {
  AtomicFile data(dataPath, std::ios::out | std::ios::binary);
  AtomicFile index(indexPath, std::ios::out | std::ios::binary);
  for (AtomicFile* file : {&data, &index})
    if (!file->isOpen()) fatal("tarnelConvert: cannot write " + file->path() + "\n");
  data.stream() << dataText;
  index.stream() << indexText;
  for (AtomicFile* file : {&data, &index}) {
    file->stream().flush();
    if (!file->stream()) fatal("tarnelConvert: cannot write " + file->path() + "\n");
  }
  data.commit();
  index.commit();
}

// Several targets: each cell a number or empty, a missing label (NA); a row
// with no label at all teaches nothing and is skipped. "" or the reason.
std::string targetWords(const SourceRecord& s, std::string& words) {
  std::vector<std::string> cells = {*s.target};
  cells.insert(cells.end(), s.moreTargets.begin(), s.moreTargets.end());
  words.clear();
  bool labelled = false;
  for (std::size_t k = 0; k < cells.size(); ++k) {
    const std::string cell = trimmed(cells[k]);
    double value = 0;
    if (!cell.empty() && !parseNumber(cell, value))
      return "target " + std::to_string(k + 1) + " \"" + cell + "\" is not a number";
    labelled = labelled || !cell.empty();
    words += (k == 0 ? "" : " ") + (cell.empty() ? std::string("NA") : cell);
  }
  return labelled ? "" : "no target value in any of the " + std::to_string(cells.size()) + " target columns";
}

// The data set's header of several targets, for the converter's options.
std::string targetsHeader(const ConvertOptions& o) {
  const bool sd = o.format == ConvertOptions::Format::sdf;
  std::vector<std::string> names = {sd ? o.targetProp : o.targetCol};
  const std::vector<std::string>& more = sd ? o.moreTargetProps : o.moreTargetCols;
  names.insert(names.end(), more.begin(), more.end());
  try {
    return dataSetTargetsHeader(names);
  } catch (const Fatal& e) {
    fatal(std::string("tarnelConvert: ") + e.message());
  }
}

}  // namespace

std::string dataSetTargetsHeader(const std::vector<std::string>& names) {
  std::string header = "targets " + std::to_string(names.size());
  std::vector<std::string> words;
  for (const std::string& name : names) {
    const std::string word = recordName(name, 0);
    if (std::find(words.begin(), words.end(), word) != words.end())
      fatal("the target columns \"" + name + "\" and another are both written as " + word + "\n");
    words.push_back(word);
    header += " " + word;
  }
  return header + "\n";
}

std::string classLabelRefusal(const std::string& label, int target, int targets) {
  const std::string cell = trimmed(label);
  if (cell.empty() || cell == "NA" || cell == "0" || cell == "1") return "";
  double value = 0;
  if (parseNumber(cell, value) && (value == 0 || value == 1)) return "";
  return (targets > 1 ? "target " + std::to_string(target + 1) + " " : std::string("label ")) + "\"" +
         cell.substr(0, 40) + "\" is not a class: classification takes 0 and 1";
}

std::string classLabelsRefusal(const SourceRecord& row) {
  if (!row.error.empty() || !row.target) return "";
  const int K = 1 + static_cast<int>(row.moreTargets.size());
  std::string why = classLabelRefusal(*row.target, 0, K);
  for (int k = 1; why.empty() && k < K; ++k) why = classLabelRefusal(row.moreTargets[static_cast<std::size_t>(k - 1)], k, K);
  return why;
}

std::string targetRefusal(double target) {
  static constexpr double kLargestTarget = 1e150;
  if (std::fabs(target) <= kLargestTarget) return "";
  std::ostringstream text;
  text << "target " << target << " is too large to learn (more than 1e150 in size)";
  return text.str();
}

std::string convertRecord(const SourceRecord& s, const RecordSettings& settings, Record& record, bool coordinates) {
  std::string why = s.error;
  double target = 0, logP = 0;
  std::string severalTargets;
  if (why.empty() && !s.moreTargets.empty()) why = targetWords(s, severalTargets);
  if (why.empty() && s.moreTargets.empty() && s.target && s.target->empty()) why = "no target value";
  if (why.empty() && s.moreTargets.empty() && s.target && !parseNumber(*s.target, target))
    why = "target \"" + *s.target + "\" is not a number";
  if (why.empty() && s.target) why = targetRefusal(target);
  if (why.empty() && s.logP && s.logP->empty()) why = "no logP value";
  if (why.empty() && s.logP && !parseNumber(*s.logP, logP))
    why = "logP \"" + *s.logP + "\" is not a number";
  if (why.empty()) why = moleculeToRecord(*s.mol, settings, !s.logP, logP, record, coordinates);
  if (!why.empty()) return why;
  record.name = recordName(s.id, s.row);
  // A given number is written as the input wrote it (it passed the check
  // above, and the reader takes any such text), so nothing is rounded.
  record.target = !s.moreTargets.empty() ? severalTargets : s.target ? trimmed(*s.target) : "0";
  if (s.logP) {
    record.logP = trimmed(*s.logP);
  } else {
    std::ostringstream text;  // six significant digits, like every number the programs write
    text << logP;
    record.logP = text.str();
  }
  return "";
}

ConvertedData convertInMemory(const ConvertOptions& o, std::ostream& report) {
  std::ifstream in(o.input, std::ios::binary);
  if (!in) fatal("tarnelConvert: cannot open input file " + o.input + "\n");
  return convertInMemory(o, in, report);
}

ConvertedData convertInMemory(const ConvertOptions& o, std::istream& in, std::ostream& report) {
  // Refused before any molecule is read: two targets written under one name.
  const bool several = !o.moreTargetCols.empty() || !o.moreTargetProps.empty();
  const std::string header = several ? targetsHeader(o) : std::string();
  const std::unique_ptr<MoleculeSource> source = openSource(o, in);
  const bool hasIds = o.format == ConvertOptions::Format::sdf || !o.idCol.empty();

  ConvertedData data;
  ConvertSummary& summary = data.summary;
  std::ostringstream records, index;
  SourceRecord sourceRecord;
  Record record;
  while (source->next(sourceRecord)) {
    ++summary.read;
    const SourceRecord& s = sourceRecord;
    std::string why = o.classLabels ? classLabelsRefusal(s) : std::string();
    if (why.empty()) why = convertRecord(s, o.record, record);
    if (!why.empty()) {
      ++summary.skipped;
      report << "tarnelConvert: " << o.input << ": skipped row " << s.row << " (line " << s.line;
      if (!s.id.empty()) report << ", id \"" << s.id << "\"";
      report << "): " << why << '\n';
      continue;
    }
    std::ostringstream one;
    writeRecord(one, record);
    records << one.str();
    data.records.push_back(one.str());
    data.smiles.push_back(s.smiles);
    index << summary.converted << '\t' << s.row;
    if (hasIds) index << '\t' << indexField(s.id);
    index << '\n';
    data.rows.push_back(s.row);
    data.ids.push_back(s.id);
    ++summary.converted;
  }
  if (in.bad()) fatal("tarnelConvert: error while reading " + o.input + "\n");
  report << "tarnelConvert: converted " << summary.converted << " of " << summary.read << " molecules from "
         << o.input << " (" << summary.skipped << " skipped)\n";
  if (summary.converted == 0) fatal("tarnelConvert: no molecule of " + o.input + " could be converted\n");
  data.dataSet = header + std::to_string(summary.converted) + "\n" + records.str();
  data.index = index.str();
  return data;
}

ConvertSummary convert(const ConvertOptions& o, std::ostream& report) {
  checkOutputPaths(o);
  const ConvertedData data = convertInMemory(o, report);
  writePair(o.output, data.dataSet, o.index, data.index);
  return data.summary;
}

int runConvert(int argc, char** argv) {
  const ConvertOptions options = parseConvertOptions(argc, argv);
  if (options.help) {
    std::cout << kConvertUsage;
    checkStandardOutput();
    return 0;
  }
  convert(options, std::cerr);
  return 0;
}

}  // namespace tarnel
