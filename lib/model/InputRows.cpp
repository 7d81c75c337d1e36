#include "InputRows.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <thread>

#include "Console.h"
#include "DataSet.h"
#include "CsvSource.h"
#include "General.h"
#include "TextHelpers.h"
#include "ThreadPool.h"
#include "Molecule.h"
#include "MoleculeFeatures.h"
#include "NullStream.h"
#include "RdkitLog.h"
#include "SdSource.h"

namespace tarnel {

namespace {

// csv_ is a plain view of the object source_ owns, or null when the source is not CSV. It gives
// access to the raw fields of the row just read and stays valid as long as source_ does.
class SourceRows : public InputRows {
 public:
  SourceRows(std::unique_ptr<MoleculeSource> source, std::vector<std::string> header, const CsvSource* csv)
      : source_(std::move(source)), header_(std::move(header)), csv_(csv) {}
  std::vector<std::string> header() const override { return header_; }
  bool next(InputRow& row) override {
    if (!source_->next(row.source)) return false;
    if (csv_ != nullptr) {
      row.fields = csv_->fields();
      // Pads a short row with empty fields and cuts a long one, so the fields always line up with
      // the header.
      row.fields.resize(header_.size());
    } else {
      row.fields = {row.source.id};
    }
    // A CSV row's SMILES is parsed with the conversion, in parallel.
    row.parsePending = csv_ != nullptr && row.source.error.empty() && !row.source.mol && !row.source.smiles.empty();
    row.converted = false;
    return true;
  }

 private:
  std::unique_ptr<MoleculeSource> source_;
  std::vector<std::string> header_;
  const CsvSource* csv_;
};

// One SMILES and an optional name per line; blank lines are no rows.
class SmilesLines : public InputRows {
 public:
  explicit SmilesLines(std::istream& in) : in_(in) {}
  std::vector<std::string> header() const override { return {"smiles", "name"}; }
  bool next(InputRow& row) override {
    std::string line;
    while (std::getline(in_, line)) {
      const std::string text = trimmed(line);
      if (text.empty()) continue;
      const std::size_t blank = text.find_first_of(" \t");
      SourceRecord& record = row.source;
      // The caller may pass the same row again, so a fresh record clears the structure and error
      // left from its last use.
      record = SourceRecord();
      // Counts rows, not lines: a blank line takes no number.
      record.row = row_++;
      record.smiles = text.substr(0, blank);
      // Everything after the first blank is the name, inner blanks included: "CCO  ethyl alcohol"
      // gives the SMILES CCO and the name "ethyl alcohol".
      record.id = blank == std::string::npos ? "" : trimmed(text.substr(blank));
      row.parsePending = true;  // parsed with the conversion, in parallel
      row.fields = {record.smiles, record.id};
      row.converted = false;
      return true;
    }
    return false;
  }

 private:
  std::istream& in_;
  long row_ = 0;
};

// A data set file, read record by record: its records have no separators, so a
// malformed one ends the run (naming the file and the record). A record that
// shows other conversion flags than the model's gets the reason.
class DataSetRecords : public InputRows {
 public:
  DataSetRecords(const Model& model, std::istream& in, const std::string& path)
      : model_(model), in_(in), path_(path) {
    std::string word;
    in_ >> word;
    // A file of several targets begins with their names; its labels are not predicted.
    targets_ = static_cast<int>(DataSet::readTargetsHeader(in_, word, path).size());
    if (!parseWholeInt(word, count_) || count_ < 0)
      fatal(path + ": expected the number of molecules, found \"" + word.substr(0, 40) + "\"\n");
  }
  std::vector<std::string> header() const override { return {"position", "label"}; }
  bool next(InputRow& row) override {
    if (index_ >= count_) return false;
    auto molecule = std::make_unique<Molecule>(in_, index_, path_, targets_);
    molecule->rawTarget = molecule->target;
    molecule->lightenMolecule();
    row.fields = {std::to_string(index_), molecule->token};
    row.source = SourceRecord();
    row.source.row = index_;
    row.parsePending = false;
    row.status = model_.recordRefusal(*molecule);
    if (row.status.empty()) row.molecule = std::move(molecule);
    row.converted = true;
    ++index_;
    return true;
  }

 private:
  const Model& model_;
  std::istream& in_;
  std::string path_;
  int count_ = 0, index_ = 0, targets_ = 0;
};

}  // namespace

// The case of the ending does not matter, and any ending not listed counts as CSV. That includes
// .tsv, for which openInputRows then picks the tab as delimiter.
std::string formatOfPath(const std::string& path) {
  const std::string name = lowercase(path);
  if (endsWith(name, ".sdf") || endsWith(name, ".sd") || endsWith(name, ".mol")) return "sdf";
  if (endsWith(name, ".smi") || endsWith(name, ".smiles")) return "smiles";
  if (endsWith(name, ".dat")) return "dataset";
  return "csv";
}

std::unique_ptr<InputRows> openInputRows(const Model& model, std::istream& in, InputRequest& request) {
  const Manifest& m = model.manifest();
  if (request.format.empty()) request.format = formatOfPath(request.path);
  const std::string& format = request.format;
  if (format != "csv" && format != "sdf" && format != "smiles" && format != "dataset")
    fatal("unknown input format " + format + " (csv, sdf, smiles or dataset)\n");
  const std::string logP = model.inputLogPSource(format, request.logPColumn);
  if (format == "csv") {
    if (request.delimiter == 0) request.delimiter = endsWith(lowercase(request.path), ".tsv") ? '\t' : ',';
    const bool modelsColumn = request.smilesColumn.empty();
    const std::string smiles = modelsColumn ? m.conversion.smilesColumn : request.smilesColumn;
    // New molecules often come in a file of other column names than the training file's.
    const std::string hint = modelsColumn ? "\"" + smiles + "\" is the model's training column: --smiles-col names this file's" : "";
    auto csv = std::make_unique<CsvSource>(in, request.path, CsvColumns{smiles, "", logP, request.idColumn, {}, hint},
                                           request.delimiter);
    csv->deferParsing();
    const CsvSource* view = csv.get();
    std::vector<std::string> header = csv->header();
    return std::make_unique<SourceRows>(std::move(csv), header, view);
  }
  request.delimiter = ',';
  if (format == "sdf")
    return std::make_unique<SourceRows>(std::make_unique<SdSource>(in, SdProperties{"", logP, "", {}}),
                                        std::vector<std::string>{"name"}, nullptr);
  if (format == "smiles") return std::make_unique<SmilesLines>(in);
  return std::make_unique<DataSetRecords>(model, in, request.path);
}

// Handles the first n rows only; each of them leaves with converted set, unless an exception ends
// the call.
void convertInputRows(const Model& model, std::vector<InputRow>& rows, std::size_t n, int threads,
                      bool keepStructures, InputExaminations examine) {
  threads = std::max(threads, 1);
  const auto convert = [&](InputRow& row) {
    row.examined = InputExamination();
    // Done before the conversion, so the examination sees the structure as the input gave it, and
    // before the reset below may discard it. Without a structure the row keeps the default
    // examination.
    if (examine != InputExaminations::none && row.source.mol) {
      const bool fingerprint = examine == InputExaminations::withFingerprints;
      if (fingerprint) row.fingerprint.resize(kMorganWords);
      row.examined = examineInput(*row.source.mol, fingerprint ? row.fingerprint.data() : nullptr);
    }
    row.molecule = model.convert(row.source, row.source.row, row.status);
    if (!keepStructures) row.source.mol.reset();
    row.converted = true;
  };
  // What escapes a worker (memory running out) ends the run in the caller, not in std::terminate.
  tarnel::forEachBlock(n, 1, threads, [&](int, std::size_t begin, std::size_t end) {
    NullStream quiet;
    const ConsoleRedirect redirect(quiet);
    const RdkitLogPause pause;
    for (std::size_t i = begin; i < end; ++i) {
      InputRow& row = rows[i];
      // Lets rows from a data set through, as well as rows that an earlier call has finished.
      if (row.converted) continue;
      if (row.parsePending) {
        bool needsLog = false;
        row.source.mol = parseSmilesQuietly(row.source.smiles, row.source.error, needsLog);
        // A row that needs the log stays pending and unconverted, and this is how the serial pass
        // below recognises it.
        row.parsePending = needsLog;
        if (needsLog) continue;  // parsed again below, where the log gives the reason
      }
      convert(row);
    }
  });
  // The few SMILES RDKit refused: once more, one at a time, for its reason.
  std::unique_ptr<RdkitLogCapture> log;
  for (std::size_t i = 0; i < n; ++i) {
    InputRow& row = rows[i];
    if (row.converted || !row.parsePending) continue;
    // Made at the first refused SMILES and then reused, so a batch without refusals never sets up
    // the capture.
    if (!log) log = std::make_unique<RdkitLogCapture>();
    row.source.mol = parseSmiles(row.source.smiles, *log, row.source.error);
    row.parsePending = false;
    // Runs even if the second parse fails too, so the refused row still passes through
    // model.convert, which is given its status to fill.
    convert(row);
  }
}

}  // namespace tarnel
