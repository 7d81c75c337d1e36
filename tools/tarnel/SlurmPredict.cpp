/*
 * Drives a sharded prediction as one command meant to be run repeatedly. slurmPredict turns the
 * arguments into a ShardJob and then either predicts a single shard, which is the call a job
 * script makes, or plans the shards and lists those still to do. With none left it joins the
 * parts; otherwise it writes both scripts and, when asked, hands them to sbatch. Progress lives in
 * the files of the shard directory and not in the process, so a rerun with the same arguments
 * picks up where the last one stopped.
 */
#include "SlurmPredict.h"

#include <sys/stat.h>

#include <filesystem>
#include <iostream>

#include "AtomicFile.h"
#include "DirectoryLock.h"
#include "General.h"
#include "ShardRun.h"
#include "ShardScripts.h"
#include "SlurmScript.h"
#include "Sha256.h"
#include "Spawn.h"
#include "TextFiles.h"

namespace fs = std::filesystem;
using namespace tarnel;

namespace {

// Options that change the output, passed to every task and recorded in the plan.
const char* const kValueOptions[] = {"format", "smiles-col", "logp-col", "delimiter", "standardize"};
const char* const kFlagOptions[] = {"per-seed", "explicit-h", "aromatic"};
const char* const kShardOnly[] = {"shards", "shard-by", "submit", "wait", "join", "partition", "time", "max-running"};

std::string absolutePath(const CliArgs& args, const std::string& path, const std::string& what) {
  checkScriptWord(path, what + " " + path);
  std::error_code ec;
  // Paths are recorded in the plan and compared as text, so different spellings have to become
  // one: from /data, "./x/../a.csv" becomes "/data/a.csv". Symbolic links are not resolved.
  const fs::path full = fs::absolute(path, ec).lexically_normal();
  if (ec) args.fail("cannot resolve " + what + " " + path + ": " + ec.message());
  std::string text = full.string();
  // MODEL and MODEL/ then give the same plan. The size test keeps the root "/" from becoming
  // empty.
  if (text.size() > 1 && text.back() == '/') text.pop_back();
  return text;
}

void writeScript(const std::string& path, const std::string& text) {
  AtomicFile file(path, std::ios::out | std::ios::binary);
  if (!file.isOpen()) fatal("cannot write " + path + "\n");
  file.stream() << text;
  file.commit();
  chmod(path.c_str(), 0755);
}

std::string listed(const std::vector<int>& shards) {
  std::string text;
  for (std::size_t i = 0; i < shards.size() && i < 10; ++i) text += (i ? ", " : "") + std::to_string(shards[i]);
  if (shards.size() > 10) text += ", ...";
  return text;
}

int join(const ShardJob& job, const std::string& plan) {
  const long molecules = joinShards(job, plan);
  std::cerr << "tarnel predict: joined " << job.shards << " shards (" << molecules << " molecules) into "
            << job.request.output << '\n';
  return 0;
}

std::string submit(const std::string& sbatch, std::vector<std::string> command, const std::string& log) {
  const int status = runProgram(sbatch, command, log);
  std::error_code ec;
  const std::string said = fs::exists(log, ec) ? readWholeFile(log) : "";
  // A failed submission reports just the first line of what sbatch wrote to the log.
  if (!exitedWithZero(status))
    fatal("sbatch " + describeWaitStatus(status) + ": " + said.substr(0, said.find('\n')) + "\n");
  // With --parsable sbatch prints "123" or "123;cluster". Cutting at the semicolon or line end
  // leaves the bare id that --dependency needs.
  return said.substr(0, said.find_first_of(";\n"));
}

// Jobs of this shard directory still queued or running would write the parts a
// new submission writes too: refuse rather than run every shard twice.
void refuseWhileQueued(const std::string& name, const std::string& log) {
  const std::string squeue = resolveExecutable("squeue");
  // The check is made only where squeue can be found and succeeds; otherwise the submission goes
  // on without it.
  if (squeue.empty()) return;
  // -h drops the heading and %i prints job ids alone, so output with nothing but blanks means that
  // no job of this name is left.
  if (!exitedWithZero(runProgram(squeue, {"squeue", "-h", "-n", name, "-o", "%i"}, log))) return;
  const std::string jobs = readWholeFile(log);
  if (jobs.find_first_not_of(" \n") != std::string::npos)
    fatal("jobs of this run are still queued or running (squeue -n " + name + ": " +
          jobs.substr(0, jobs.find('\n')) + ", ...): wait for them, or scancel them, before submitting again\n");
}

}  // namespace

bool wantsShards(const CliArgs& args) {
  if (args.has("slurm") || args.has("shard-task")) return true;
  for (const char* name : kShardOnly)
    if (args.has(name)) args.fail(std::string("--") + name + " is for sharded runs (--slurm)");
  return false;
}

int slurmPredict(const CliArgs& args, const PredictFileRequest& given) {
  ShardJob job;
  job.request = given;
  job.request.modelDir = absolutePath(args, given.modelDir, "the model directory");
  job.request.input = absolutePath(args, given.input, "the input path");
  job.request.output = absolutePath(args, given.output, "the output path");
  // Just the options given are recorded, in the order of these tables and not of the command line.
  // Reordering arguments therefore keeps the plan, while spelling out a default changes it.
  for (const char* name : kValueOptions)
    if (args.has(name)) {
      checkScriptWord(args.text(name), std::string("--") + name);
      job.options.insert(job.options.end(), {std::string("--") + name, args.text(name)});
    }
  for (const char* name : kFlagOptions)
    if (args.has(name)) job.options.push_back(std::string("--") + name);

  // Comes before the --shards check because a task's command carries no --shards: the ranges come
  // from the recorded plan and job.shards keeps its default. This branch also returns before the
  // directory lock, so tasks can run side by side.
  if (args.has("shard-task")) {
    if (args.has("slurm")) args.fail("--shard-task is what a job script runs; leave out --slurm");
    const int k = static_cast<int>(args.integer("shard-task", 0, 0, 1 << 30));
    const PredictFileSummary s = runShardTask(job, k);
    std::cerr << "tarnel predict: shard " << k << ": predicted " << s.predicted << " of " << s.rows << " molecules\n";
    return 0;
  }

  if (!args.has("shards")) args.fail("--slurm needs --shards N");
  job.shards = static_cast<int>(args.integer("shards", 1, 1, 100000));
  const std::string by = args.text("shard-by", "bytes");
  if (by == "records")
    job.by = ShardBy::records;
  else if (by != "bytes")
    args.fail("--shard-by takes bytes or records, not \"" + by + "\"");
  if (args.has("wait") && !args.has("submit")) args.fail("--wait needs --submit");
  if (args.has("join") && args.has("submit")) args.fail("--join only joins the parts; leave out --submit");

  ShardScriptSettings script;
  std::error_code self;
  // On Linux this link names the running executable, so the scripts start the same program
  // whatever argv[0] or PATH says.
  script.program = fs::read_symlink("/proc/self/exe", self).string();
  if (self) fatal("cannot find tarnel's own executable for the job script: " + self.message() + "\n");
  script.directory = shardDirectory(job.request.output);
  script.cpus = static_cast<int>(args.integer("jobs", 1, 1, 4096));
  script.maxRunning = static_cast<int>(args.integer("max-running", 0, 0, 1000000));
  script.partition = args.text("partition");
  script.timeLimit = args.text("time");
  // A hash of the shard directory gives a name that needs no quoting and is the same on each
  // rerun, which is how refuseWhileQueued finds jobs submitted earlier.
  script.jobName = "tarnel-" + sha256Hex(shardDirectory(job.request.output)).substr(0, 12);
  const std::vector<std::string> head = {"predict", job.request.modelDir, job.request.input, "-o", job.request.output};
  script.taskArguments = head;
  script.taskArguments.insert(script.taskArguments.end(), job.options.begin(), job.options.end());
  // --chunk and -j reach the tasks but not job.options, so changing them leaves the plan and the
  // finished parts as they are.
  if (args.has("chunk")) script.taskArguments.insert(script.taskArguments.end(), {"--chunk", args.text("chunk")});
  script.taskArguments.insert(script.taskArguments.end(), {"-j", std::to_string(script.cpus)});
  // The join job builds the plan text again, and it has to match the recorded one exactly. Leaving
  // out an option, --shards or --shard-by here could make it a new plan, and recordPlan would then
  // delete the parts it was to join.
  script.joinArguments = head;
  script.joinArguments.insert(script.joinArguments.end(), job.options.begin(), job.options.end());
  script.joinArguments.insert(script.joinArguments.end(),
                              {"--slurm", "--shards", std::to_string(job.shards), "--shard-by", by, "--join"});

  // Refused before anything is written.
  shardRecordKind(job.request);
  checkDirectiveValue(script.partition, "the partition");
  checkDirectiveValue(script.timeLimit, "the time limit");

  const std::string dir = script.directory;
  std::error_code ec;
  // Both have to exist before a job starts: the scripts redirect their output into logs, and tasks
  // write into parts.
  for (const char* sub : {"/parts", "/logs"}) {
    fs::create_directories(dir + sub, ec);
    if (ec) fatal("cannot create " + dir + sub + ": " + ec.message() + "\n");
  }
  // Lives until the function returns, so it covers planning, script writing and submission, and
  // with --wait the whole run of the array.
  const DirectoryLock lock(dir);
  const std::string plan = planText(job);
  if (recordPlan(job, plan)) std::cerr << "tarnel predict: planned " << job.shards << " shards in " << dir << '\n';
  std::vector<int> todo = shardsToDo(job, plan);
  // Needs no --join: once the shards are done, the plain command joins them too.
  if (todo.empty()) return join(job, plan);
  // The join job starts even after failed tasks, so it can arrive here with shards missing. It
  // stops with their numbers instead of writing scripts again.
  if (args.has("join"))
    fatal(std::to_string(todo.size()) + " of " + std::to_string(job.shards) + " shards are not done (" + listed(todo) +
          "; their logs are in " + dir + "/logs): run the sharded command again to redo them\n");

  // The array holds just the missing shards: with 2 and 5 left, the script asks for --array=2,5.
  script.shards = todo;
  const std::string taskScript = dir + "/predict.sh", joinScript = dir + "/join.sh";
  writeScript(taskScript, shardTaskScript(script));
  writeScript(joinScript, shardJoinScript(script));
  std::cerr << "tarnel predict: wrote " << taskScript << " (" << todo.size() << " of " << job.shards
            << " shards to do)\n";
  if (!args.has("submit")) {
    std::cerr << "submit it with: sbatch " << shellQuote(taskScript)
              << "\nthen run this command again: it joins the parts, or redoes the shards not done\n";
    return 0;
  }

  const std::string sbatch = resolveExecutable("sbatch");
  // The scripts are already written at this point, so they can still be submitted from another
  // machine.
  if (sbatch.empty()) fatal("sbatch not found: submit " + taskScript + " where SLURM is installed\n");
  refuseWhileQueued(script.jobName, dir + "/logs/squeue.out");
  if (!args.has("wait")) {
    const std::string id = submit(sbatch, {"sbatch", "--parsable", taskScript}, dir + "/logs/submit.out");
    // afterany starts the join however the array ended, so missing shards get reported in
    // join.out. With afterok a single failed task would keep the join from running.
    const std::string joinId = submit(sbatch, {"sbatch", "--parsable", "--dependency=afterany:" + id, joinScript},
                                      dir + "/logs/submit-join.out");
    std::cerr << "tarnel predict: submitted job " << id << " (" << todo.size() << " shards) and job " << joinId
              << ", which joins the parts into " << job.request.output << " after it\n";
    return 0;
  }
  std::cout << std::flush;
  const int status = runProgram(sbatch, {"sbatch", "--wait", taskScript}, "");
  // The parts decide the outcome, not sbatch's status: when all are done the join goes ahead, and
  // otherwise the status just appears in the message.
  todo = shardsToDo(job, plan);
  if (todo.empty()) return join(job, plan);
  std::cerr << "tarnel predict: sbatch " << describeWaitStatus(status) << "; " << todo.size() << " of " << job.shards
            << " shards not done (" << listed(todo) << "; see " << dir
            << "/logs): run this command again to redo them\n";
  return 1;
}
