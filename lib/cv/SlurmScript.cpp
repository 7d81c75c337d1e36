/*
 * Builds the text of a SLURM array script that trains one fold and model per task. Values that go
 * into #SBATCH lines are checked first, because they cannot be quoted there; paths and names in
 * the shell part go through shellQuote instead. At run time a task works out its fold and model,
 * skips a finished run unless force is set, empties the model directory, starts the trainer and
 * judges the outcome by exit status and flag file.
 */
#include "SlurmScript.h"

#include <sstream>

#include "Error.h"
#include "DirectoryLock.h"

namespace tarnel {

// Nothing is special inside single quotes except the quote itself, so each one closes the string,
// adds an escaped quote and reopens it: it's becomes 'it'\''s'.
std::string shellQuote(const std::string& text) {
  std::string quoted = "'";
  for (const char c : text) {
    if (c == '\'')
      quoted += "'\\''";
    else
      quoted += c;
  }
  return quoted + "'";
}

// #SBATCH lines are split at blanks and not unquoted, so their values must be plain.
void checkDirectiveValue(const std::string& value, const std::string& what) {
  // An empty value passes, which lets an unset partition or time limit through to be left out
  // below.
  for (const char c : value)
    if (c == ' ' || c == '\t' || c == '\n' || c == '"' || c == '\'' || c == '\\')
      throw tarnel::Error(what + " '" + value + "' must not contain blanks, quotes or backslashes for a SLURM script");
}

std::string slurmScriptText(const Experiment& e, const SlurmSettings& s) {
  checkDirectiveValue(e.dir, "the experiment directory");
  checkDirectiveValue(s.partition, "the partition");
  checkDirectiveValue(s.timeLimit, "the time limit");
  // Task numbers run over the models first: with 5 folds of 4 models the array is 0-19, and task
  // 13 is fold 3, model 1.
  const int tasks = e.folds * e.models;
  std::ostringstream out;
  out << "#!/bin/bash\n"
      << "# Written by tarnelCV slurm: one array task per fold x model of " << e.testDir() << ".\n"
      << "#SBATCH --job-name=tarnel-" << e.test << '\n'
      << "#SBATCH --array=0-" << tasks - 1;
  // In an array specification, %N limits how many tasks run at once.
  if (s.maxRunning > 0) out << '%' << s.maxRunning;
  out << '\n'
      << "#SBATCH --ntasks=1\n"
      << "#SBATCH --cpus-per-task=1\n"
      << "#SBATCH --chdir=" << e.dir << '\n'
      << "#SBATCH --output=" << e.dir << '/' << e.testDir() << "/slurm/task-%a.out\n";
  if (!s.partition.empty()) out << "#SBATCH --partition=" << s.partition << '\n';
  if (!s.timeLimit.empty()) out << "#SBATCH --time=" << s.timeLimit << '\n';
  // The model directory is a relative path, so the script must change directory before it uses
  // dir.
  out << "set -u\n"
      << "cd " << shellQuote(e.dir) << " || exit 1\n"
      << "task=${SLURM_ARRAY_TASK_ID:?not started as a SLURM array task}\n"
      << "fold=$((task / " << e.models << "))\n"
      << "model=$((task % " << e.models << "))\n"
      << "dir=" << shellQuote(e.testDir()) << "/fold$fold/model$model\n";
  if (!s.force)
    out << "if [ -e \"$dir/flag\" ]; then\n"
        << "  echo \"fold $fold model $model finished before; skipped\"\n"
        << "  exit 0\n"
        << "fi\n";
  // The old flag goes too, so under force the test after training sees a flag only if this run
  // wrote it. Success needs both that flag and exit status 0.
  out << "# The trainer appends to its logs: start from an empty model directory.\n"
      << "for file in \"$dir\"/*; do\n"
      << "# Links go as links (never followed); the options and the trainer's lock file stay.\n"
      << "  if [ -f \"$file\" ] || [ -L \"$file\" ]; then\n"
      << "    case \"${file##*/}\" in myOptions|" << DirectoryLock::fileName << ") ;; *) rm -f -- \"$file\" ;; esac\n"
      << "  fi\n"
      << "done\n"
      << shellQuote(s.trainProgram) << " -d " << shellQuote(e.data) << " -t " << shellQuote(e.test)
      << " -f \"$fold\" -m \"$model\" -tsval > \"$dir/" << kTrainLogName << "\" 2>&1\n"
      << "status=$?\n"
      << "if [ \"$status\" -ne 0 ] || [ ! -e \"$dir/flag\" ]; then\n"
      << "  echo \"fold $fold model $model FAILED (exit status $status); last lines of $dir/" << kTrainLogName
      << ":\"\n"
      << "  tail -n 10 \"$dir/" << kTrainLogName << "\"\n"
      << "  exit 1\n"
      << "fi\n"
      << "echo \"fold $fold model $model finished\"\n";
  return out.str();
}

}  // namespace tarnel
