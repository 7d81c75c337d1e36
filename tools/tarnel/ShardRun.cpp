/*
 * Takes a sharded prediction from a plan to one output through files in the shard directory.
 * planText reads the input and fixes the byte ranges, recordPlan stores that text, runShardTask
 * predicts one range and leaves a record beside its part, and joinShards puts the parts together.
 * The SHA-256 of the whole plan text links these steps: a part's record carries it, so a part made
 * under another plan does not count as done. recordPlan has to run before a task does, since the
 * task reads the plan back from disk.
 */
#include "ShardRun.h"

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "AtomicFile.h"
#include "General.h"
#include "ModelManifest.h"
#include "PartJoin.h"
#include "Sha256.h"
#include "TextFiles.h"

namespace fs = std::filesystem;

namespace tarnel {

namespace {

const char* const kPlanHead = "tarnel shard plan 1";

std::string planPath(const ShardJob& job) { return shardDirectory(job.request.output) + "/plan"; }
std::string partPath(const ShardJob& job, int k) {
  return shardDirectory(job.request.output) + "/parts/part-" + std::to_string(k) + ".csv";
}
std::string recordPath(const ShardJob& job, int k) {
  return shardDirectory(job.request.output) + "/parts/part-" + std::to_string(k) + ".done";
}

std::string inputFormat(const PredictFileRequest& r) {
  return r.format.empty() ? formatOfPath(r.input) : r.format;
}

// Tabs keep the bounds of a word that holds spaces. slurmPredict refuses control characters in
// option values, so no word it passes holds a tab or a line end.
std::string joined(const std::vector<std::string>& words) {
  std::string text;
  for (const std::string& w : words) text += (text.empty() ? "" : "\t") + w;
  return text;
}

// The lines a task can check without reading the whole input.
std::map<std::string, std::string> identity(const ShardJob& job) {
  std::error_code ec;
  const auto size = fs::file_size(job.request.input, ec);
  if (ec) fatal("cannot read the input file " + job.request.input + ": " + ec.message() + "\n");
  // Each key here is also a line of the plan, and runShardTask compares them one by one. The
  // manifest lists checksums of the model files, so hashing it alone notices a model retrained in
  // the same directory.
  return {{"model", job.request.modelDir},
          {"model-manifest", sha256File(job.request.modelDir + "/" + kManifestName)},
          {"input", job.request.input},
          {"input-size", std::to_string(size)},
          {"format", inputFormat(job.request)},
          {"options", joined(job.options)}};
}

struct RecordedPlan {
  std::map<std::string, std::string> values;
  std::vector<Shard> shards;
};

RecordedPlan parsePlan(const std::string& text, const std::string& path) {
  RecordedPlan plan;
  std::istringstream in(text);
  std::string line;
  if (!std::getline(in, line) || line != kPlanHead) fatal(path + ": not a shard plan of this version\n");
  while (std::getline(in, line)) {
    const std::size_t blank = line.find(' ');
    // Splits at the first blank alone, so "input /data/my file.csv" keeps the whole path as its
    // value. A line without a blank becomes a key with an empty value.
    const std::string key = line.substr(0, blank), value = blank == std::string::npos ? "" : line.substr(blank + 1);
    if (key != "shard") {
      plan.values[key] = value;
      continue;
    }
    std::istringstream words(value);
    long k = -1;
    Shard s;
    // Shard lines have to be numbered 0, 1, 2 and so on without gaps, so that a shard's number is
    // its index in the vector: "shard 1 500 990 11 10" is accepted just as the second one.
    if (!(words >> k >> s.begin >> s.end >> s.firstRecord >> s.records) || k != static_cast<long>(plan.shards.size()))
      fatal(path + ": malformed line \"" + line + "\"\n");
    plan.shards.push_back(s);
  }
  return plan;
}

// What a part's record holds: the plan it was made under, its size and checksum.
struct PartRecord {
  // Hex SHA-256 of the plan text, not of the input or the model.
  std::string planId;
  std::uint64_t size = 0;
  std::string sha256;
};

// False when the file is absent or lacks one of the three fields. r may then be partly filled, so
// callers test the result before they look at it.
bool readRecord(const std::string& path, PartRecord& r) {
  std::ifstream in(path);
  return static_cast<bool>(in >> r.planId >> r.size >> r.sha256);
}

// The "part-" prefix covers both the .csv parts and their .done records. Other files in logs, such
// as submit.out, stay. A directory that does not exist yet sets ec and gives an empty loop.
void removeParts(const ShardJob& job) {
  const std::string dir = shardDirectory(job.request.output);
  for (const char* sub : {"/parts", "/logs"}) {
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(dir + sub, ec)) {
      const std::string name = entry.path().filename().string();
      if (name.rfind("part-", 0) == 0 || name.rfind("task-", 0) == 0) fs::remove(entry.path(), ec);
    }
  }
}

}  // namespace

std::string shardDirectory(const std::string& output) { return output + ".shards"; }

RecordKind shardRecordKind(const PredictFileRequest& r) {
  const std::string format = inputFormat(r);
  if (format == "csv") return RecordKind::csv;
  if (format == "smiles") return RecordKind::lines;
  if (format == "sdf") return RecordKind::sd;
  fatal("a " + format + " input cannot be sharded (its records are numbered from its head): give a CSV, SMILES or SD file\n");
}

std::string planText(const ShardJob& job) {
  const PredictFileRequest& r = job.request;
  const RecordKind kind = shardRecordKind(r);
  std::ifstream in(r.input, std::ios::binary);
  if (!in) fatal("cannot open input file " + r.input + "\n");
  Sha256 sum;
  // The callback feeds the checksum from the same pass that finds the record starts, so the ranges
  // and the checksum describe the same bytes.
  const ShardPlan plan = planShards(in, kind, inputDelimiter(r), job.shards, job.by,
                                    [&sum](const char* d, std::size_t n) { sum.update(d, n); });
  std::map<std::string, std::string> id = identity(job);
  // Compares the size counted while reading with the size on disk afterwards: an input still being
  // appended to would otherwise leave its new tail outside the shards.
  if (id["input-size"] != std::to_string(plan.size)) fatal("the input " + r.input + " changed while it was read\n");
  std::ostringstream out;
  // This text is hashed byte for byte into the plan id, so changing a key, the order of the lines
  // or a number's format makes existing parts count as not done.
  out << kPlanHead << '\n';
  for (const char* key : {"model", "model-manifest", "input", "input-size"}) out << key << ' ' << id[key] << '\n';
  out << "input-sha256 " << sum.hexDigest() << '\n'
      << "format " << id["format"] << '\n'
      << "options " << id["options"] << '\n'
      << "output " << r.output << '\n'
      << "shard-by " << (job.by == ShardBy::bytes ? "bytes" : "records") << '\n'
      << "shards " << job.shards << '\n'
      << "records " << plan.records << '\n'
      << "header-end " << plan.headerEnd << '\n';
  for (std::size_t k = 0; k < plan.shards.size(); ++k) {
    const Shard& s = plan.shards[k];
    out << "shard " << k << ' ' << s.begin << ' ' << s.end << ' ' << s.firstRecord << ' ' << s.records << '\n';
  }
  return out.str();
}

bool recordPlan(const ShardJob& job, const std::string& plan) {
  std::error_code ec;
  // An identical text means a resumed run: nothing is written and the finished parts stay valid.
  if (fs::exists(planPath(job), ec) && readWholeFile(planPath(job)) == plan) return false;
  // The old parts go before the new plan is written. An interruption in between leaves the old
  // plan with parts missing, never the new plan beside parts of the old one.
  removeParts(job);
  AtomicFile file(planPath(job), std::ios::out | std::ios::binary);
  if (!file.isOpen()) fatal("cannot write " + planPath(job) + "\n");
  file.stream() << plan;
  file.commit();
  return true;
}

std::vector<int> shardsToDo(const ShardJob& job, const std::string& plan) {
  const std::string id = sha256Hex(plan);
  std::vector<int> todo;
  for (int k = 0; k < job.shards; ++k) {
    PartRecord r;
    std::error_code ec;
    const auto size = fs::file_size(partPath(job, k), ec);
    // ec is set when the part itself is missing. Just the size is compared here; the checksum
    // waits for joinShards, which has to read the parts anyway.
    if (!readRecord(recordPath(job, k), r) || r.planId != id || ec || size != r.size) todo.push_back(k);
  }
  return todo;
}

PredictFileSummary runShardTask(const ShardJob& job, int k) {
  const std::string path = planPath(job);
  const std::string text = readWholeFile(path);
  const RecordedPlan plan = parsePlan(text, path);
  // The values are worked out afresh when the task runs, which may be long after the planning, and
  // have to equal the recorded ones before any range is used.
  for (const auto& [key, value] : identity(job)) {
    const auto found = plan.values.find(key);
    if (found == plan.values.end() || found->second != value)
      fatal(key == "input-size" ? "the input " + job.request.input + " changed since its shards were planned: run the "
                                      "sharded command again to plan them anew\n"
                                : path + " is the plan of another run (its " + key +
                                      " differs): run the sharded command again to plan this one\n");
  }
  // k comes from the command line, so it is checked before it indexes the vector: a plan of 4
  // shards takes 0 to 3.
  if (k < 0 || static_cast<std::size_t>(k) >= plan.shards.size())
    fatal(path + " has " + std::to_string(plan.shards.size()) + " shards, no shard " + std::to_string(k) + "\n");
  const Shard& s = plan.shards[static_cast<std::size_t>(k)];
  PredictFileRequest request = job.request;
  request.output = partPath(job, k);
  request.ranged = true;
  request.headEnd = std::stoull(plan.values.at("header-end"));
  request.rangeBegin = s.begin;
  request.rangeEnd = s.end;
  request.firstRow = s.firstRecord;
  const PredictFileSummary summary = predictFile(request);

  std::error_code ec;
  const auto size = fs::file_size(request.output, ec);
  if (ec) fatal("cannot read back " + request.output + ": " + ec.message() + "\n");
  AtomicFile record(recordPath(job, k), std::ios::out | std::ios::binary);
  if (!record.isOpen()) fatal("cannot write " + recordPath(job, k) + "\n");
  // The record marks the part as done, so it is written after predictFile has returned and the
  // part's size has been read. The fields stand in the order readRecord takes them.
  record.stream() << sha256Hex(text) << ' ' << size << ' ' << sha256File(request.output) << '\n';
  record.commit();
  return summary;
}

long joinShards(const ShardJob& job, const std::string& plan) {
  const std::string id = sha256Hex(plan);
  std::vector<std::string> parts;
  std::vector<PartRecord> records(static_cast<std::size_t>(job.shards));
  for (int k = 0; k < job.shards; ++k) {
    parts.push_back(partPath(job, k));
    // All records are checked before joinParts is called, so a shard that is not done stops the
    // join before the output is touched.
    if (!readRecord(recordPath(job, k), records[static_cast<std::size_t>(k)]) ||
        records[static_cast<std::size_t>(k)].planId != id)
      fatal("shard " + std::to_string(k) + " is not done (" + parts.back() + ")\n");
  }
  // One running checksum per part: the first callback adds the bytes of part k, the second
  // compares the sum with what the task recorded.
  std::vector<Sha256> sums(parts.size());
  joinParts(
      parts, job.request.output, [&sums](std::size_t k, const char* d, std::size_t n) { sums[k].update(d, n); },
      [&](std::size_t k) {
        if (sums[k].hexDigest() == records[k].sha256) return;
        std::error_code ec;
        // Both files go, so that shardsToDo lists the shard again. If they stayed, plan id and
        // size could still match and a rerun would fail at the same part.
        fs::remove(parts[k], ec);
        fs::remove(recordPath(job, static_cast<int>(k)), ec);
        fatal("the part " + parts[k] + " does not match the checksum its task recorded (it changed since): removed; "
              "run the sharded command again to redo shard " + std::to_string(k) + "\n");
      });
  return std::stol(parsePlan(plan, planPath(job)).values.at("records"));
}

}  // namespace tarnel
