#include "PredictFile.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>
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
#include "InputRows.h"
#include "NumberText.h"
#include "OutputCheck.h"
#include "TextHelpers.h"
#include "Model.h"
#include "NullStream.h"
#include "RangeStream.h"
#include "RdkitLog.h"
#include "SdSource.h"
#include "ThreadPool.h"

namespace tarnel {


namespace {

// NaN becomes an empty cell and infinities are spelled inf and -inf; other values go through
// shortestDecimal.
std::string numberText(double value) {
  if (std::isinf(value)) return value > 0 ? "inf" : "-inf";
  return std::isnan(value) ? "" : shortestDecimal(value);
}

// A column of target t: the name itself for a model of one target, name_<target> for several.
std::string targetColumn(const Model& model, const std::string& name, int t) {
  return model.targets() == 1 ? name : name + "_" + model.targetNames()[static_cast<std::size_t>(t)];
}

}  // namespace

bool writesStandardOutput(const PredictFileRequest& request) { return request.output == "-"; }

std::string outputName(const PredictFileRequest& request) {
  return writesStandardOutput(request) ? "standard output" : request.output;
}

// The name is lowercased first, so DATA.TSV counts as tab-separated too.
char inputDelimiter(const PredictFileRequest& request) {
  if (request.delimiter != 0) return request.delimiter;
  return endsWith(lowercase(request.input), ".tsv") ? '\t' : ',';
}

PredictFileSummary predictFile(const PredictFileRequest& request,
                               const std::function<void(long, double)>& progress) {
  const Model model(request.modelDir);
  InputRequest input;
  input.path = request.input;
  input.format = request.format;
  input.smilesColumn = request.smilesColumn;
  input.logPColumn = request.logPColumn;
  input.delimiter = inputDelimiter(request);
  // The model's form of input is checked before the input is opened.
  model.inputLogPSource(input.format.empty() ? formatOfPath(input.path) : input.format, input.logPColumn);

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
    model.convert(warm, 0, status);
  }
  const std::unique_ptr<InputRows> rows = openInputRows(model, in, input);
  const char delimiter = input.delimiter;
  const int K = model.targets();
  // An earlier output as input would get a second set of these columns.
  std::vector<std::string> ours = {"status"};
  for (int t = 0; t < K; ++t)
    for (const char* name : {"prediction", "spread"}) ours.push_back(targetColumn(model, name, t));
  for (const std::string& column : rows->header())
    for (const std::string& name : ours)
      if (trimmed(column) == name)
        fatal(request.input + " already has a column named " + name +
              " (an earlier output?): remove or rename it, or keep only the input columns\n");

  // "-" is standard output, written as it goes; a file is replaced whole at the end.
  const bool toStandardOutput = writesStandardOutput(request);
  std::unique_ptr<AtomicFile> file;
  if (!toStandardOutput) {
    file = std::make_unique<AtomicFile>(request.output, std::ios::out | std::ios::binary);
    if (!file->isOpen()) fatal("cannot write " + request.output + "\n");
  }
  std::ostream& out = toStandardOutput ? std::cout : file->stream();
  std::vector<std::string> header = rows->header();
  // Per target its intervals' calibration (none for classification).
  std::vector<const IntervalCalibration*> intervals(static_cast<std::size_t>(K));
  for (int t = 0; t < K; ++t) intervals[static_cast<std::size_t>(t)] = model.intervals(t);
  const bool withIntervals = intervals[0] != nullptr;
  if (withIntervals) checkCoverage(request.coverage, "the coverage");
  PredictFileSummary summary;
  // Too few validation molecules for the coverage: empty cells, said once. The
  // status stays the molecule's own ("ok" or why it has no prediction).
  for (int t = 0; t < K; ++t)
    if (intervals[static_cast<std::size_t>(t)] != nullptr) {
      const std::string why = tooFewForCoverage(*intervals[static_cast<std::size_t>(t)], request.coverage,
                                                K == 1 ? "" : model.targetNames()[static_cast<std::size_t>(t)]);
      if (!why.empty()) summary.notes.push_back(why);
    }
  // One target: prediction, spread, status, lower, upper (as models of one
  // target always had them); several: each target's four columns, then status.
  if (K == 1) {
    header.insert(header.end(), {"prediction", "spread", "status"});
    if (withIntervals) header.insert(header.end(), {"lower", "upper"});
  } else {
    for (int t = 0; t < K; ++t) {
      header.push_back(targetColumn(model, "prediction", t));
      header.push_back(targetColumn(model, "spread", t));
      if (intervals[static_cast<std::size_t>(t)] != nullptr) {
        header.push_back(targetColumn(model, "lower", t));
        header.push_back(targetColumn(model, "upper", t));
      }
    }
    header.push_back("status");
  }
  const ApplicabilityDomain* domain = model.domain();
  if (domain != nullptr) {
    header.push_back("similarity");
    header.push_back("descriptor_distance");
    header.push_back("domain");
  }
  const bool largestFragment = model.manifest().conversion.record.standardize.largestFragment;
  if (request.perSeed)
    for (int k = 0; k < model.seedModels(); ++k)
      for (int t = 0; t < K; ++t) header.push_back(targetColumn(model, "model" + std::to_string(k), t));
  for (std::size_t i = 0; i < header.size(); ++i) out << (i ? std::string(1, delimiter) : "") << csvQuoted(header[i], delimiter);
  out << '\n';

  const std::size_t chunk = static_cast<std::size_t>(std::max(1, request.chunk));
  std::vector<InputRow> batch(chunk);
  std::vector<Molecule*> ready;
  std::vector<std::string> readySmiles;
  std::vector<std::size_t> where;
  std::vector<MoleculePrediction> predicted;
  std::vector<DomainCheck> checks;
  for (bool more = true; more;) {
    std::size_t n = 0;
    while (n < chunk && (more = rows->next(batch[n]))) batch[n++].source.row += request.firstRow;
    convertInputRows(model, batch, n, request.threads, false, domain != nullptr ? InputExaminations::withFingerprints
                                                                                   : InputExaminations::notes);
    ready.clear();
    readySmiles.clear();
    where.clear();
    for (std::size_t i = 0; i < n; ++i)
      if (batch[i].molecule) {
        ready.push_back(batch[i].molecule.get());
        readySmiles.push_back(batch[i].source.smiles);
        where.push_back(i);
      }
    predicted.resize(ready.size());  // each one is reset by predict, its storage kept
    model.predict(ready.data(), readySmiles.data(), static_cast<int>(ready.size()), request.threads,
                  predicted.data());
    std::vector<const MoleculePrediction*> byRow(n, nullptr);
    for (std::size_t j = 0; j < ready.size(); ++j) byRow[where[j]] = &predicted[j];
    // The domain's searches on every thread, as the predictions were made.
    if (domain != nullptr) {
      checks.assign(n, DomainCheck());
      tarnel::forEachBlock(n, 64, request.threads, [&](int, std::size_t begin, std::size_t end) {
        for (std::size_t i = begin; i < end; ++i)
          if (byRow[i] != nullptr && byRow[i]->ok())
            checks[i] = domain->check(batch[i].examined.sanitized ? batch[i].fingerprint.data() : nullptr,
                                      byRow[i]->descriptor.data());
      });
    }
    for (std::size_t i = 0; i < n; ++i) {
      for (const std::string& f : batch[i].fields) out << csvQuoted(f, delimiter) << delimiter;
      const MoleculePrediction* p = byRow[i];
      const bool ok = p != nullptr && p->ok();
      const std::string status =
          ok ? okStatus(batch[i].examined)
             : p != nullptr ? refusalStatus(p->status, batch[i].examined, largestFragment) : batch[i].status;
      if (ok) ++summary.predicted;
      // Target t's prediction and spread, and its interval when it has one.
      const auto numbers = [&](int t) {
        const std::size_t at = static_cast<std::size_t>(t);
        if (ok) out << numberText(p->predictions[at]) << delimiter << numberText(p->spreads[at]);
        else out << delimiter;
        return at;
      };
      const auto interval = [&](std::size_t t) {
        if (intervals[t] == nullptr) return;
        out << delimiter;
        if (ok) {
          const Interval range = predictionInterval(*intervals[t], p->predictions[t], p->spreads[t], request.coverage);
          out << numberText(range.lower) << delimiter << numberText(range.upper);
        } else {
          out << delimiter;
        }
      };
      if (K == 1) {
        numbers(0);
        out << delimiter << csvQuoted(status, delimiter);
        interval(0);
      } else {
        for (int t = 0; t < K; ++t) {
          interval(numbers(t));
          out << delimiter;
        }
        out << csvQuoted(status, delimiter);
      }
      if (domain != nullptr) {
        if (p != nullptr && p->ok()) {
          const DomainCheck& c = checks[i];
          out << delimiter << numberText(c.similarity) << delimiter << numberText(c.distance) << delimiter
              << (c.inside ? "in" : "out");
        } else {
          out << delimiter << delimiter << delimiter;
        }
      }
      if (request.perSeed)
        for (std::size_t k = 0; k < static_cast<std::size_t>(model.seedModels() * K); ++k)
          out << delimiter << (ok ? numberText(p->perSeedTargets[k]) : "");
      out << '\n';
      batch[i].molecule.reset();
    }
    summary.rows += static_cast<long>(n);
    // A full disk or a closed pipe, with its reason.
    if (!out) checkWritten(out, outputName(request));
    if (progress) {
      const double at = size > 0 ? static_cast<double>(in.tellg()) : -1.0;
      progress(summary.rows, size > 0 && at >= 0 ? at / size : (more ? -1.0 : 1.0));
    }
  }
  if (in.bad()) fatal("error while reading " + request.input + "\n");
  if (toStandardOutput)
    checkStandardOutput();
  else
    file->commit();
  return summary;
}

}  // namespace tarnel
