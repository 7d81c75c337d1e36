/*
 * Starts child programs with posix_spawn, waits for them and finds executables. runProgram is
 * spawnProgram followed by waitpid; a caller of spawnProgram alone has to reap the returned pid
 * itself. The int that comes back is a raw wait status, to be read through exitedWithZero or
 * describeWaitStatus and not as an exit code. Failing to start or to wait throws CvError, while
 * the two lookup functions report failure with an empty string.
 */
#include "Spawn.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>

#include "CvError.h"

// POSIX leaves this declaration to the program; passing it on gives children the caller's
// environment.
extern char** environ;

namespace fs = std::filesystem;

namespace {

// Owns a posix_spawn_file_actions_t for the scope of one start.
class FileActions {
 public:
  FileActions() { posix_spawn_file_actions_init(&actions_); }
  ~FileActions() { posix_spawn_file_actions_destroy(&actions_); }
  // A copy would destroy the same actions twice.
  FileActions(const FileActions&) = delete;
  FileActions& operator=(const FileActions&) = delete;
  posix_spawn_file_actions_t* get() { return &actions_; }

 private:
  posix_spawn_file_actions_t actions_;
};

}  // namespace

pid_t spawnProgram(const std::string& program, const std::vector<std::string>& args, const std::string& logPath) {
  std::vector<char*> argv;
  // posix_spawn wants non-const pointers but does not change the strings. They belong to args,
  // which outlives the call; args[0] is the name the child sees, not the file started.
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);

  FileActions actions;
  if (!logPath.empty()) {
    // The actions run in this order in the child: standard error can only be duplicated from
    // standard output once that is the log. Sharing one open file keeps the two streams from
    // overwriting each other. With an empty logPath the child inherits all three streams.
    posix_spawn_file_actions_addopen(actions.get(), 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(actions.get(), 1, logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(actions.get(), 1, 2);
  }
  // The child starts with no blocked signals and default handlers, whatever
  // the caller blocked for its own waiting.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t none, defaults;
  sigemptyset(&none);
  sigemptyset(&defaults);
  // Exec resets caught signals by itself, but ignored ones would stay ignored, hence the explicit
  // list.
  for (const int sig : {SIGINT, SIGTERM, SIGCHLD, SIGHUP}) sigaddset(&defaults, sig);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  // Without these flags the mask and the default set above would have no effect.
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  pid_t pid = 0;
  const bool isPath = program.find('/') != std::string::npos;
  const int rc = isPath ? posix_spawn(&pid, program.c_str(), actions.get(), &attributes, argv.data(), environ)
                        : posix_spawnp(&pid, program.c_str(), actions.get(), &attributes, argv.data(), environ);
  posix_spawnattr_destroy(&attributes);
  // posix_spawn returns the error number instead of setting errno.
  if (rc != 0) throw CvError("cannot start " + program + ": " + std::strerror(rc));
  return pid;
}

int runProgram(const std::string& program, const std::vector<std::string>& args, const std::string& logPath) {
  const pid_t pid = spawnProgram(program, args, logPath);
  int status = 0;
  // A signal handled during the wait interrupts waitpid without the child having ended, so the
  // call is repeated.
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) throw CvError("cannot wait for " + program + ": " + std::strerror(errno));
  }
  return status;
}

// On Linux a child that exits with 3 has the raw status 768 and is described as "exit status 3".
std::string describeWaitStatus(int status) {
  if (WIFEXITED(status)) return "exit status " + std::to_string(WEXITSTATUS(status));
  if (WIFSIGNALED(status))
    return "killed by signal " + std::to_string(WTERMSIG(status)) + " (" + strsignal(WTERMSIG(status)) + ")";
  return "wait status " + std::to_string(status);
}

bool exitedWithZero(int status) { return WIFEXITED(status) && WEXITSTATUS(status) == 0; }

std::string resolveExecutable(const std::string& program) {
  if (program.empty()) return "";
  if (program.find('/') != std::string::npos) {
    std::error_code ec;
    const fs::path p = fs::absolute(program, ec);
    // Directories can carry the execute bit too, so the file type is tested as well.
    if (ec || !fs::is_regular_file(p, ec) || access(p.c_str(), X_OK) != 0) return "";
    return p.lexically_normal().string();
  }
  const char* path = std::getenv("PATH");
  std::string dirs = path != nullptr ? path : "/usr/local/bin:/usr/bin:/bin";
  std::size_t start = 0;
  // The bound is inclusive so that an empty last entry counts: for "/bin:" the second round starts
  // at 5, the string's length, and looks in the current directory, which is what an empty PATH
  // entry means.
  while (start <= dirs.size()) {
    const std::size_t colon = std::min(dirs.find(':', start), dirs.size());
    const std::string dir = dirs.substr(start, colon - start);
    const fs::path candidate = fs::path(dir.empty() ? "." : dir) / program;
    std::error_code ec;
    if (fs::is_regular_file(candidate, ec) && access(candidate.c_str(), X_OK) == 0)
      return fs::absolute(candidate, ec).lexically_normal().string();
    start = colon + 1;
  }
  return "";
}

// Relies on Linux's /proc; where the link cannot be read the result is empty.
std::string ownDirectory() {
  std::error_code ec;
  const fs::path self = fs::read_symlink("/proc/self/exe", ec);
  return ec ? std::string() : self.parent_path().string();
}
