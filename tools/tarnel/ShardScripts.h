#pragma once
// The SLURM job scripts of a sharded prediction: an array job with one task per
// shard still to do, and the job that joins the parts after it.

#include <string>
#include <vector>

namespace tarnel {

struct ShardScriptSettings {
  std::string program;                    // tarnel's absolute path, visible from the compute nodes
  std::string directory;                  // the shard directory, absolute
  std::vector<std::string> taskArguments;  // after the program; each task adds --shard-task K
  std::vector<std::string> joinArguments;  // after the program
  std::vector<int> shards;                // array indexes of the tasks to run
  int cpus = 1;                           // per task
  int maxRunning = 0;                     // 0 = no limit on tasks running at once
  std::string partition, timeLimit;       // "" = the cluster's defaults
  std::string jobName = "tarnel-predict";  // of both jobs: plain, one per shard directory
};

// Throws Fatal when a word holds a line end or another control character:
// the plan and the logs are line by line, so such a word cannot be carried.
void checkScriptWord(const std::string& word, const std::string& what);

// "0-3,5,7-8" for SLURM's --array.
std::string arrayIndexes(const std::vector<int>& shards);

// Every outside word is single-quoted; #SBATCH lines hold only plain values
// (partition and time are checked), so no path can change what a line does.
std::string shardTaskScript(const ShardScriptSettings& s);
std::string shardJoinScript(const ShardScriptSettings& s);

}  // namespace tarnel
