#pragma once
// A sharded prediction's directory (OUT.shards beside the output): the plan
// (what the shards are of and their byte ranges), one part per shard written
// atomically with a record of its size and checksum, and the join of the
// parts into the output. A part counts as done only when its record names the
// current plan and its size matches; a changed input, model or option makes a
// new plan, and the old parts go.

#include <string>
#include <vector>

#include "PredictFile.h"
#include "ShardPlan.h"

namespace tarnel {

// What the shards are of. The options are the words that change the output.
struct ShardJob {
  PredictFileRequest request;         // absolute model, input and output paths
  std::vector<std::string> options;  // e.g. {"--smiles-col", "SMILES", "--per-seed"}
  int shards = 1;
  ShardBy by = ShardBy::bytes;
};

std::string shardDirectory(const std::string& output);

// How the request's input splits into records; throws Fatal for an input that
// cannot be sharded.
RecordKind shardRecordKind(const PredictFileRequest& request);

// The plan as it is recorded: reads the input once (its checksum and its
// record starts). Throws Fatal when the input cannot be sharded.
std::string planText(const ShardJob& job);

// Writes the plan, removing the parts of another plan, when the recorded
// plan differs. Returns true when it was new.
bool recordPlan(const ShardJob& job, const std::string& plan);

// The shards whose parts are not done under this plan, in order.
std::vector<int> shardsToDo(const ShardJob& job, const std::string& plan);

// One array task: predicts shard k of the recorded plan into its part. Throws
// Fatal when the plan is of another job or the input changed since.
PredictFileSummary runShardTask(const ShardJob& job, int k);

// Joins the parts into the output, checking each against its record; a part
// that does not match is removed (so a rerun redoes it) and Fatal thrown.
// Returns the number of molecules.
long joinShards(const ShardJob& job, const std::string& plan);

}  // namespace tarnel
