// tarnelCV slurm: writes (and optionally submits) the experiment as a SLURM array job.

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iostream>

#include "Args.h"
#include "Commands.h"
#include "Error.h"
#include "DirectoryLock.h"
#include "Experiment.h"
#include "InputChecksums.h"
#include "SlurmScript.h"
#include "Spawn.h"
#include "TrainRuns.h"

using namespace tarnel;

namespace fs = std::filesystem;

// Writes the array job script for an existing experiment and, with --submit, hands it to sbatch.
// Any sbatch failure becomes status 1.
int slurmCommand(int argc, char** argv) {
  const Args args(argc, argv,
                  {{"dir", 'C', true}, {"test", 't', true}, {"train-exe", 0, true}, {"submit", 0, false},
                   {"wait", 0, false}, {"force", 0, false}, {"partition", 0, true}, {"time", 0, true},
                   {"max-running", 0, true}});
  Experiment e = readExperiment(args.text("dir", "."), args.text("test", ""));
  // Held until this function returns, which with --wait means for as long as sbatch waits.
  const DirectoryLock lock(e.at(e.testDir()));
  verifyInputs(e);
  std::error_code ec;
  // The path is made absolute before the script text is built from e.
  e.dir = fs::absolute(e.dir, ec).lexically_normal().string();
  if (e.dir.size() > 1 && e.dir.back() == '/') e.dir.pop_back();
  if (ec) throw tarnel::Error("cannot resolve the experiment directory: " + ec.message());

  SlurmSettings settings;
  settings.trainProgram = findTrainProgram(args.text("train-exe", ""));
  settings.partition = args.text("partition", "");
  settings.timeLimit = args.text("time", "");
  settings.maxRunning = static_cast<int>(args.integer("max-running", 0, 0, 1000000));
  settings.force = args.has("force");
  // Tested before anything is written, so a refused command leaves no script.
  if (args.has("wait") && !args.has("submit")) throw tarnel::Error("--wait needs --submit");

  const std::string text = slurmScriptText(e, settings);
  // SLURM does not create missing directories for its output files, so this one must exist before
  // submission; the failure message below points users to it.
  fs::create_directories(e.at(e.testDir() + "/slurm"), ec);
  if (ec) throw tarnel::Error("cannot create " + e.at(e.testDir() + "/slurm") + ": " + ec.message());
  const std::string script = e.at(e.testDir() + "/slurm.sh");
  {
    std::ofstream out(script, std::ios::trunc);
    out << text;
    // Closing explicitly makes a failed final flush show in the stream's state, where the next
    // line can see it; the destructor would swallow it.
    out.close();
    if (!out) throw tarnel::Error("cannot write " + script);
  }
  chmod(script.c_str(), 0755);
  std::cout << "tarnelCV slurm: wrote " << script << " (" << e.folds * e.models << " array tasks)\n";
  if (!args.has("submit")) {
    std::cout << "submit it with: sbatch " << shellQuote(script) << '\n';
    return 0;
  }

  // Looked up first so that a missing sbatch gives a message naming the finished script, which
  // stays usable elsewhere.
  const std::string sbatch = resolveExecutable("sbatch");
  if (sbatch.empty()) throw tarnel::Error("sbatch not found: submit " + script + " where SLURM is installed");
  std::vector<std::string> command = {"sbatch"};
  if (args.has("wait")) command.push_back("--wait");
  command.push_back(script);
  // sbatch shares this standard output and writes to it directly, so buffered lines would
  // otherwise appear after its own.
  std::cout << std::flush;
  const int status = runProgram(sbatch, command, "");
  if (!exitedWithZero(status)) {
    std::cerr << "tarnelCV slurm: sbatch " << describeWaitStatus(status)
              << (args.has("wait") ? " (a task failed or the job was not accepted; see " + e.testDir() + "/slurm/)" : "")
              << '\n';
    return 1;
  }
  return 0;
}
