// tarnelCV run: trains every fold x model of an experiment, several at once.

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <map>

#include "Args.h"
#include "AvailableCores.h"
#include "Commands.h"
#include "Error.h"
#include "DirectoryLock.h"
#include "Experiment.h"
#include "InputChecksums.h"
#include "Progress.h"
#include "ProgressLine.h"
#include "Spawn.h"
#include "TrainRuns.h"
#include "ThreadPool.h"

using namespace tarnel;

namespace fs = std::filesystem;

namespace {

// The directory is relative to the experiment, so it is valid only after the chdir in runCommand.
struct Job {
  int fold, model;
  std::string dir;
};

// A run counts as finished only when the trainer exits with 0 and leaves its
// flag: some trainer failures end with status 0 but write no predictions.
std::string failureOf(int status, const std::string& dir) {
  if (!exitedWithZero(status)) return describeWaitStatus(status);
  if (!fs::exists(dir + "/flag")) return "exit status 0 but no flag file";
  return "";
}

}  // namespace

// Lists the unfinished runs first, then keeps up to the requested number of trainers going from a
// single thread. Each pass of the main loop fills the free slots, collects one ended trainer if
// there is one, and otherwise sleeps until a signal arrives. The exit status is 1 if a run failed
// or the command was interrupted.
int runCommand(int argc, char** argv) {
  const Args args(argc, argv,
                  {{"dir", 'C', true}, {"test", 't', true}, {"jobs", 'j', true}, {"force", 0, false},
                   {"train-exe", 0, true}});
  // Looked up before the chdir, while relative paths still refer to the directory the command was
  // started from.
  const std::string program = findTrainProgram(args.text("train-exe", ""));
  const Experiment e = readExperiment(args.text("dir", "."), args.text("test", ""));
  const DirectoryLock lock(e.at(e.testDir()));
  verifyInputs(e);
  const int parallel = static_cast<int>(args.integer("jobs", tarnel::availableCores(), 1, 4096));
  const bool force = args.has("force");

  // The trainer reads data/ and test/ relative to its working directory.
  if (chdir(e.dir.c_str()) != 0) throw tarnel::Error("cannot enter " + e.dir + ": " + std::strerror(errno));
  // After the chdir, paths from this copy are relative to the new working directory. The original
  // e still serves for the paths shown in messages.
  Experiment local = e;
  local.dir = ".";

  std::vector<Job> jobs;
  int skipped = 0;
  for (int f = 0; f < e.folds; ++f)
    for (int m = 0; m < e.models; ++m) {
      const std::string dir = local.modelDir(f, m);
      // Checked for the whole experiment before the first launch, so an incomplete split stops the
      // command without training anything.
      if (!fs::is_directory(dir)) throw tarnel::Error("missing model directory " + e.at(dir) + " (was the split completed?)");
      if (!force && fs::exists(dir + "/flag")) {
        ++skipped;
        continue;
      }
      jobs.push_back({f, m, dir});
    }
  std::cerr << "tarnelCV run: " << jobs.size() << " runs of " << e.at(e.testDir()) << ", " << parallel
            << " at once";
  if (skipped > 0) std::cerr << " (" << skipped << " finished before, skipped; --force reruns them)";
  std::cerr << "\n  trainer: " << program << '\n';

  tarnel::ProgressLine progress(tarnel::ProgressLine::Style::Logged);
  // Points into jobs, which must not grow from here on, as that could move its elements.
  std::map<pid_t, const Job*> running;
  std::size_t next = 0;
  int done = 0, failed = 0;
  const int total = static_cast<int>(jobs.size());
  const auto fail = [&](const Job& job, const std::string& why) {
    ++failed;
    progress.finish();
    const std::string log = job.dir + "/" + kTrainLogName;
    std::cerr << "FAILED fold " << job.fold << " model " << job.model << " (" << why << "); last lines of "
              << e.at(log) << ":\n"
              << lastLines(log, 10);
  };
  // SIGINT and SIGTERM are taken synchronously (sigwaitinfo) so that an
  // interrupted run stops its trainers instead of leaving them behind.
  sigset_t signals, previous;
  sigemptyset(&signals);
  for (const int sig : {SIGCHLD, SIGINT, SIGTERM, SIGHUP}) sigaddset(&signals, sig);
  // Blocked before the first launch. A trainer that ends between waitpid and sigwaitinfo below
  // leaves its SIGCHLD pending, so the wait returns at once and does not hang.
  sigprocmask(SIG_BLOCK, &signals, &previous);
  int interrupt = 0;
  // After an interrupt nothing new is launched, but the loop goes on until the trainers already
  // started have been collected.
  while ((next < jobs.size() && interrupt == 0) || !running.empty()) {
    while (interrupt == 0 && next < jobs.size() && static_cast<int>(running.size()) < parallel) {
      const Job& job = jobs[next++];
      try {
        // Cleared just before its own launch, so jobs still queued at an interrupt keep their
        // directories as they were.
        clearModelDirectory(job.dir);
        const pid_t pid = spawnProgram(program, trainArguments(local, job.fold, job.model),
                                       job.dir + "/" + kTrainLogName);
        running[pid] = &job;
      } catch (const tarnel::Error& error) {
        // A launch that fails counts as done and failed, and the remaining jobs still get their
        // turn.
        ++done;
        fail(job, error.what());
        progress.show(progressLine(done, total, failed, progress.elapsed()));
      }
    }
    // Reached when the launches of this pass all failed. Waiting now would block without a child,
    // so the loop condition decides again.
    if (running.empty()) continue;
    int status = 0;
    // Does not block, and is repeated until it finds nothing. Several trainers ending together may
    // raise just one SIGCHLD, so one signal cannot be taken as one ended trainer.
    const pid_t pid = waitpid(-1, &status, WNOHANG);
    if (pid < 0 && errno != EINTR)
      throw tarnel::Error(std::string("waiting for the training runs failed: ") + std::strerror(errno));
    if (pid <= 0) {
      siginfo_t info;
      // The first stopping signal is remembered and passed on to the trainers as SIGTERM. Later
      // ones are taken here too but change nothing, and SIGCHLD simply leads back to waitpid.
      if (sigwaitinfo(&signals, &info) > 0 && info.si_signo != SIGCHLD && interrupt == 0) {
        interrupt = info.si_signo;
        progress.finish();
        std::cerr << "tarnelCV run: " << strsignal(interrupt) << ": stopping " << running.size()
                  << " running trainers\n";
        for (const auto& r : running) kill(r.first, SIGTERM);
      }
      continue;
    }
    const auto it = running.find(pid);
    // A child that was not launched as a job is collected and ignored.
    if (it == running.end()) continue;
    const Job& job = *it->second;
    running.erase(it);
    ++done;
    if (interrupt != 0) continue;  // stopped by us: neither finished nor a failure to report
    const std::string why = failureOf(status, job.dir);
    if (!why.empty()) fail(job, why);
    progress.show(progressLine(done, total, failed, progress.elapsed()));
  }
  // Restores the mask that was in force before the trainers were started.
  sigprocmask(SIG_SETMASK, &previous, nullptr);
  if (interrupt != 0) {
    std::cerr << "tarnelCV run: interrupted after " << tarnel::durationText(progress.elapsed())
              << "; unfinished runs start again with the next 'tarnelCV run'\n";
    return 1;
  }
  progress.finish();
  // Failed runs are included in done, so 30 done with 2 failed are reported as 28 finished.
  std::cerr << "tarnelCV run: " << done - failed << " finished, " << failed << " failed, " << skipped
            << " skipped, in " << tarnel::durationText(progress.elapsed()) << '\n';
  return failed > 0 ? 1 : 0;
}
