/*
 * Builds the text of two bash scripts, an array job that predicts shards and a job that joins
 * them, without writing or submitting either. Both take their #SBATCH head from writeDirectives
 * and end by replacing the shell with the program and its quoted words. Directive values have a
 * check of their own because sbatch reads those lines itself, with no shell to undo quotes.
 */
#include "ShardScripts.h"

#include <sstream>

#include "General.h"
#include "SlurmScript.h"

namespace tarnel {

void checkScriptWord(const std::string& word, const std::string& what) {
  // The cast matters where char is signed: without it the bytes of a UTF-8 name would compare as
  // negative and be refused as control characters.
  for (const char c : word)
    if (static_cast<unsigned char>(c) < ' ' || c == '\x7f')
      fatal(what + " holds a line end or another control character; a sharded run cannot carry it safely "
                   "into its plan and SLURM scripts: rename it\n");
}

std::string arrayIndexes(const std::vector<int>& shards) {
  std::string text;
  for (std::size_t i = 0; i < shards.size();) {
    // i is where a run starts and j where it ends: for {0,1,2,3,5} j stops at index 3, giving
    // "0-3", and 5 then stands alone. Runs merge only in ascending input, the order shardsToDo
    // returns.
    std::size_t j = i;
    while (j + 1 < shards.size() && shards[j + 1] == shards[j] + 1) ++j;
    if (!text.empty()) text += ',';
    text += std::to_string(shards[i]);
    if (j > i) text += '-' + std::to_string(shards[j]);
    i = j + 1;
  }
  return text;
}

namespace {

std::string quotedWords(const std::vector<std::string>& words) {
  std::string text;
  for (const std::string& w : words) {
    checkScriptWord(w, "an argument of the shard job");
    text += ' ' + shellQuote(w);
  }
  return text;
}

// The #SBATCH lines both scripts share. Output goes to the shard directory's
// logs through the script itself (an #SBATCH path could not be quoted).
void writeDirectives(std::ostream& out, const ShardScriptSettings& s, const std::string& name, int cpus) {
  checkDirectiveValue(s.partition, "the partition");
  checkDirectiveValue(s.timeLimit, "the time limit");
  checkDirectiveValue(s.jobName, "the job name");
  out << "#SBATCH --job-name=" << name << '\n'
      << "#SBATCH --ntasks=1\n"
      << "#SBATCH --cpus-per-task=" << cpus << '\n'
      << "#SBATCH --output=/dev/null\n";
  if (!s.partition.empty()) out << "#SBATCH --partition=" << s.partition << '\n';
  if (!s.timeLimit.empty()) out << "#SBATCH --time=" << s.timeLimit << '\n';
}

std::string logs(const ShardScriptSettings& s) {
  checkScriptWord(s.directory, "the shard directory " + s.directory);
  return shellQuote(s.directory + "/logs");
}

}  // namespace

std::string shardTaskScript(const ShardScriptSettings& s) {
  std::ostringstream out;
  out << "#!/bin/bash\n"
      << "# Written by tarnel predict --slurm: one array task per shard still to do.\n"
      << "#SBATCH --array=" << arrayIndexes(s.shards);
  if (s.maxRunning > 0) out << '%' << s.maxRunning;
  out << '\n';
  writeDirectives(out, s, s.jobName, s.cpus);
  checkScriptWord(s.program, "the program path " + s.program);
  // The :? form ends the script when it is started outside an array. "$task" stands outside the
  // single-quoted path so that bash expands it, and the last exec makes the program's exit status
  // the task's.
  out << "set -u\n"
      << "task=${SLURM_ARRAY_TASK_ID:?not started as a SLURM array task}\n"
      << "exec >> " << logs(s) << "/task-\"$task\".out 2>&1 || exit 1\n"
      << "exec " << shellQuote(s.program) << quotedWords(s.taskArguments) << " --shard-task \"$task\"\n";
  return out.str();
}

std::string shardJoinScript(const ShardScriptSettings& s) {
  std::ostringstream out;
  out << "#!/bin/bash\n"
      << "# Written by tarnel predict --slurm: joins the parts once the array job has ended.\n";
  writeDirectives(out, s, s.jobName, 1);
  checkScriptWord(s.program, "the program path " + s.program);
  out << "set -u\n"
      << "exec >> " << logs(s) << "/join.out 2>&1 || exit 1\n"
      << "exec " << shellQuote(s.program) << quotedWords(s.joinArguments) << '\n';
  return out.str();
}

}  // namespace tarnel
