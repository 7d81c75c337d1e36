#pragma once
// `tarnel predict --slurm`: the prediction of one input as a SLURM array job
// over shards of it, the parts joined into the output in input order.

#include "CliArgs.h"
#include "PredictFile.h"

namespace tarnel {

// The options only a sharded run takes; predictCommand refuses them without --slurm.
bool wantsShards(const CliArgs& args);

// Plans the shards, writes the job scripts, submits them when asked, and joins
// the parts once every shard is done; a rerun redoes only the shards not done.
// With --shard-task K (as the job script runs it) predicts shard K alone.
int slurmPredict(const CliArgs& args, const PredictFileRequest& request);

}  // namespace tarnel
