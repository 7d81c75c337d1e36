#include "PredictFile.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <exception>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <thread>

#include "AtomicFile.h"
#include "Console.h"
#include "CsvSource.h"
#include "General.h"
#include "LineSink.h"
#include "Molecule.h"
#include "MoleculeRecords.h"
#include "TextHelpers.h"
#include "Predictor.h"
#include "RangeStream.h"
#include "RdkitLog.h"
#include "SdSource.h"
#include "ThreadPool.h"

using namespace tarnel;

namespace {

// One input row: the fields the output repeats, the molecule as read (converted
// later, in parallel) or as the model reads it, or why there is none.
struct Row {
  std::vector<std::string> fields;
  SourceRecord source;
  bool parsePending = false;  // source.smiles is still to be parsed
  bool converted = false;
  std::unique_ptr<Molecule> molecule;
  std::string status;
};

// Converts the chunk's read molecules on up to `threads` threads. What escapes
// a worker (memory running out) ends the run in the caller, not in
// std::terminate.
void convertRows(std::vector<Row>& rows, std::size_t n, const RecordSettings& settings, int threads) {
  tarnel::forEachBlock(n, 1, threads, [&](int, std::size_t begin, std::size_t end) {
    NullStream quiet;
    const ConsoleRedirect redirect(quiet);
    const RdkitLogPause pause;
    for (std::size_t i = begin; i < end; ++i) {
      Row& row = rows[i];
      if (row.converted) continue;
      if (row.parsePending) {
        bool needsLog = false;
        row.source.mol = parseSmilesQuietly(row.source.smiles, row.source.error, needsLog);
        row.parsePending = needsLog;
        if (needsLog) continue;  // parsed again below, where the log gives the reason
      }
      row.molecule = moleculeFromSource(row.source, settings, row.source.row, row.status);
      row.source.mol.reset();
    }
  });
  // The few SMILES RDKit refused: once more, one at a time, for its reason.
  std::unique_ptr<RdkitLogCapture> log;
  for (std::size_t i = 0; i < n; ++i) {
    Row& row = rows[i];
    if (row.converted || !row.parsePending) continue;
    if (!log) log = std::make_unique<RdkitLogCapture>();
    row.source.mol = parseSmiles(row.source.smiles, *log, row.source.error);
    row.parsePending = false;
    row.molecule = moleculeFromSource(row.source, settings, row.source.row, row.status);
    row.source.mol.reset();
  }
}

// Reads rows of one input format; false at its end.
class RowReader {
 public:
  virtual ~RowReader() = default;
  virtual std::vector<std::string> header() const = 0;
  virtual bool next(Row& row) = 0;
};

class SourceRows : public RowReader {
 public:
  SourceRows(std::unique_ptr<MoleculeSource> source, std::vector<std::string> header, const CsvSource* csv)
      : source_(std::move(source)), header_(std::move(header)), csv_(csv) {}
  std::vector<std::string> header() const override { return header_; }
  bool next(Row& row) override {
    if (!source_->next(row.source)) return false;
    if (csv_ != nullptr) {
      row.fields = csv_->fields();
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
class SmilesLines : public RowReader {
 public:
  explicit SmilesLines(std::istream& in) : in_(in) {}
  std::vector<std::string> header() const override { return {"smiles", "name"}; }
  bool next(Row& row) override {
    std::string line;
    while (std::getline(in_, line)) {
      const std::string text = trimmed(line);
      if (text.empty()) continue;
      const std::size_t blank = text.find_first_of(" \t");
      SourceRecord& record = row.source;
      record = SourceRecord();
      record.row = row_++;
      const std::string smiles = text.substr(0, blank);
      record.id = blank == std::string::npos ? "" : trimmed(text.substr(blank));
      record.smiles = smiles;  // parsed with the conversion, in parallel
      row.parsePending = true;
      row.fields = {smiles, record.id};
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
// malformed one ends the run (naming the file and the record).
class DataSetRecords : public RowReader {
 public:
  DataSetRecords(std::istream& in, const std::string& path) : in_(in), path_(path) {
    std::string word;
    if (!(in_ >> word) || !parseWholeInt(word, count_) || count_ < 0)
      fatal(path + ": expected the number of molecules, found \"" + word.substr(0, 40) + "\"\n");
  }
  std::vector<std::string> header() const override { return {"position", "label"}; }
  bool next(Row& row) override {
    if (index_ >= count_) return false;
    auto molecule = std::make_unique<Molecule>(in_, index_, path_);
    molecule->rawTarget = molecule->target;
    molecule->lightenMolecule();
    row.fields = {std::to_string(index_), molecule->token};
    row.molecule = std::move(molecule);
    row.status.clear();
    row.converted = true;
    ++index_;
    return true;
  }

 private:
  std::istream& in_;
  std::string path_;
  int count_ = 0, index_ = 0;
};

std::string numberText(double value) { return std::isnan(value) ? "" : shortestDecimal(value); }

}  // namespace

std::string formatOfPath(const std::string& path) {
  const std::string name = lowercase(path);
  if (endsWith(name, ".sdf") || endsWith(name, ".sd") || endsWith(name, ".mol")) return "sdf";
  if (endsWith(name, ".smi") || endsWith(name, ".smiles")) return "smiles";
  if (endsWith(name, ".dat")) return "dataset";
  return "csv";
}

char inputDelimiter(const PredictFileRequest& request) {
  if (request.delimiter != 0) return request.delimiter;
  return endsWith(lowercase(request.input), ".tsv") ? '\t' : ',';
}

PredictFileSummary predictFile(const PredictFileRequest& request,
                               const std::function<void(long, double)>& progress) {
  const Predictor predictor(request.modelDir);
  const Manifest& m = predictor.manifest();
  const std::string format = request.format.empty() ? formatOfPath(request.input) : request.format;
  const std::string logP = request.logPColumn.empty() ? m.conversion.logPSource : request.logPColumn;
  if (!request.logPColumn.empty() && m.conversion.logPSource.empty())
    fatal("the model computed logP with RDKit (Crippen); it cannot take logP from the column " +
          request.logPColumn + "\n");
  if (m.conversion.inputFormat == "dataset" && format != "dataset")
    fatal("the model was trained on a data set file, whose conversion is not recorded: give a data set file, or "
          "train the model from the CSV or SD file\n");

  std::unique_ptr<std::istream> stream;
  if (request.ranged)
    stream = std::make_unique<tarnel::RangeStream>(request.input, request.headEnd, request.rangeBegin, request.rangeEnd);
  else
    stream = std::make_unique<std::ifstream>(request.input, std::ios::binary);
  std::istream& in = *stream;
  if (!in) fatal("cannot open input file " + request.input + "\n");
  // The share read, for the time left, where the size is known: a pipe has
  // none, and is read once, from its start.
  std::error_code sizeError;
  const double size = std::filesystem::is_regular_file(request.input, sizeError)
                          ? static_cast<double>(std::filesystem::file_size(request.input, sizeError))
                          : -1.0;
  NullStream quiet;
  const ConsoleRedirect redirect(quiet);
  {
    // RDKit fills some of its tables on first use: one molecule converted here
    // keeps that out of the threads.
    SourceRecord warm;
    RdkitLogCapture log;
    warm.mol = parseSmiles("Oc1ccccc1C(=O)[O-].[Na+]", log, warm.error);
    std::string status;
    moleculeFromSource(warm, m.conversion.record, 0, status);
  }
  char delimiter = inputDelimiter(request);
  std::unique_ptr<RowReader> rows;
  if (format == "csv") {
    const std::string smiles = request.smilesColumn.empty() ? m.conversion.smilesColumn : request.smilesColumn;
    auto csv = std::make_unique<CsvSource>(in, request.input, CsvColumns{smiles, "", logP, "", {}}, delimiter);
    csv->deferParsing();
    const CsvSource* view = csv.get();
    std::vector<std::string> header = csv->header();
    rows = std::make_unique<SourceRows>(std::move(csv), header, view);
  } else if (format == "sdf") {
    delimiter = ',';
    rows = std::make_unique<SourceRows>(std::make_unique<SdSource>(in, SdProperties{"", logP, "", {}}),
                                        std::vector<std::string>{"name"}, nullptr);
  } else if (format == "smiles") {
    delimiter = ',';
    if (!logP.empty()) fatal("the model takes logP from the column " + logP + ", which a SMILES file does not have\n");
    rows = std::make_unique<SmilesLines>(in);
  } else if (format == "dataset") {
    delimiter = ',';
    rows = std::make_unique<DataSetRecords>(in, request.input);
  } else {
    fatal("unknown input format " + format + " (csv, sdf, smiles or dataset)\n");
  }

  AtomicFile file(request.output, std::ios::out | std::ios::binary);
  if (!file.isOpen()) fatal("cannot write " + request.output + "\n");
  std::ostream& out = file.stream();
  std::vector<std::string> header = rows->header();
  header.push_back("prediction");
  header.push_back("spread");
  header.push_back("status");
  if (request.perSeed)
    for (int k = 0; k < predictor.seedModels(); ++k) header.push_back("model" + std::to_string(k));
  for (std::size_t i = 0; i < header.size(); ++i) out << (i ? std::string(1, delimiter) : "") << csvQuoted(header[i], delimiter);
  out << '\n';

  PredictFileSummary summary;
  const std::size_t chunk = static_cast<std::size_t>(std::max(1, request.chunk));
  std::vector<Row> batch(chunk);
  std::vector<Molecule*> ready;
  std::vector<std::string> readySmiles;
  std::vector<std::size_t> where;
  std::vector<MoleculePrediction> predicted;
  for (bool more = true; more;) {
    std::size_t n = 0;
    while (n < chunk && (more = rows->next(batch[n]))) batch[n++].source.row += request.firstRow;
    convertRows(batch, n, m.conversion.record, request.threads);
    ready.clear();
    readySmiles.clear();
    where.clear();
    for (std::size_t i = 0; i < n; ++i)
      if (batch[i].molecule) {
        ready.push_back(batch[i].molecule.get());
        readySmiles.push_back(batch[i].source.smiles);
        where.push_back(i);
      }
    predicted.assign(ready.size(), MoleculePrediction());
    predictor.predictMolecules(ready.data(), readySmiles.data(), static_cast<int>(ready.size()), request.threads,
                               predicted.data());
    std::vector<const MoleculePrediction*> byRow(n, nullptr);
    for (std::size_t j = 0; j < ready.size(); ++j) byRow[where[j]] = &predicted[j];
    for (std::size_t i = 0; i < n; ++i) {
      for (const std::string& f : batch[i].fields) out << csvQuoted(f, delimiter) << delimiter;
      const MoleculePrediction* p = byRow[i];
      if (p != nullptr && p->ok()) {
        out << numberText(p->prediction) << delimiter << numberText(p->spread) << delimiter << "ok";
        ++summary.predicted;
      } else {
        out << delimiter << delimiter << csvQuoted(p != nullptr ? p->status : batch[i].status, delimiter);
      }
      if (request.perSeed)
        for (int k = 0; k < predictor.seedModels(); ++k)
          out << delimiter << (p != nullptr && p->ok() ? numberText(p->perSeed[k]) : "");
      out << '\n';
      batch[i].molecule.reset();
    }
    summary.rows += static_cast<long>(n);
    if (!out) fatal("cannot write " + request.output + "\n");
    if (progress) {
      const double at = size > 0 ? static_cast<double>(in.tellg()) : -1.0;
      progress(summary.rows, size > 0 && at >= 0 ? at / size : (more ? -1.0 : 1.0));
    }
  }
  if (in.bad()) fatal("error while reading " + request.input + "\n");
  file.commit();
  return summary;
}
