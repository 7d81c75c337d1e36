/*
 * Runs other programs by fork and execve, with no shell between. spawnProgram finds the
 * executable, opens the log and forks, then blocks on a pipe until the child has either become the
 * new program or sent back its errno, so a failed exec becomes an exception in the caller.
 * runProgram adds the wait, and the raw status it returns is what describeWaitStatus and
 * exitedWithZero decode. Bare names are resolved here because execve itself does not search PATH.
 */
#include "Spawn.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>

#include "Error.h"

extern char** environ;

namespace tarnel {

namespace fs = std::filesystem;

namespace {

// A descriptor closed when it goes out of scope.
class Descriptor {
 public:
  explicit Descriptor(int fd = -1) : fd_(fd) {}
  ~Descriptor() { reset(); }
  // A copy would close the same descriptor number twice, perhaps after it had been reused.
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }
  void reset(int fd = -1) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
  }

 private:
  int fd_;
};

}  // namespace

pid_t spawnProgram(const std::string& program, const std::vector<std::string>& args, const std::string& logPath) {
  // Everything the child needs is made before the fork: between fork and exec
  // it only calls what is safe there.
  const std::string path = program.find('/') != std::string::npos ? program : resolveExecutable(program);
  if (path.empty()) throw tarnel::Error("cannot start " + program + ": " + std::strerror(ENOENT));
  std::vector<char*> argv;
  // The pointers lead into args, which must stay unchanged until the exec; execve finds the end of
  // the list by the null added after them.
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  Descriptor input, log;
  if (!logPath.empty()) {
    input.reset(::open("/dev/null", O_RDONLY | O_CLOEXEC));
    log.reset(::open(logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
    if (input.get() < 0 || log.get() < 0)
      throw tarnel::Error("cannot start " + program + ": cannot open " + logPath + ": " + std::strerror(errno));
  }
  // The child reports a failed exec through this pipe; a successful exec closes it.
  int pipeEnds[2];
  if (::pipe2(pipeEnds, O_CLOEXEC) != 0) throw tarnel::Error("cannot start " + program + ": " + std::strerror(errno));
  Descriptor readEnd(pipeEnds[0]), writeEnd(pipeEnds[1]);
  sigset_t none;
  sigemptyset(&none);
  const pid_t parent = ::getpid();

  const pid_t pid = ::fork();
  if (pid < 0) throw tarnel::Error("cannot start " + program + ": " + std::strerror(errno));
  if (pid == 0) {
    // The child dies with this process, however it ends (even by SIGKILL), so
    // no trainer outlives the command that started it.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    // If the parent ended between the fork and the prctl, no death signal would ever come; a
    // changed parent id reveals that case.
    if (::getppid() != parent) ::_exit(127);
    // It starts with no blocked signals and default handlers, whatever the
    // caller blocked for its own waiting.
    for (const int sig : {SIGINT, SIGTERM, SIGCHLD, SIGHUP}) ::signal(sig, SIG_DFL);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    // The copies on 0, 1 and 2 do not inherit close-on-exec, so they survive the exec while the
    // originals close.
    if (log.get() >= 0 && (::dup2(input.get(), 0) < 0 || ::dup2(log.get(), 1) < 0 || ::dup2(log.get(), 2) < 0)) {
      const int error = errno;
      [[maybe_unused]] const ssize_t written = ::write(writeEnd.get(), &error, sizeof error);
      ::_exit(127);
    }
    ::execve(path.c_str(), argv.data(), environ);
    const int error = errno;
    [[maybe_unused]] const ssize_t written = ::write(writeEnd.get(), &error, sizeof error);
    ::_exit(127);
  }
  // As long as this process held its own write end, the read below would never see end of file
  // after a successful exec.
  writeEnd.reset();
  int error = 0;
  ssize_t n;
  while ((n = ::read(readEnd.get(), &error, sizeof error)) < 0 && errno == EINTR) {
  }
  // Zero bytes mean the pipe closed without a report; a whole int is the child's errno, such as
  // ENOENT for a missing file. The failed child is reaped before the throw, since the caller never
  // learns its pid.
  if (n == static_cast<ssize_t>(sizeof error)) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    throw tarnel::Error("cannot start " + program + ": " + std::strerror(error));
  }
  return pid;
}

int runProgram(const std::string& program, const std::vector<std::string>& args, const std::string& logPath) {
  const pid_t pid = spawnProgram(program, args, logPath);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) throw tarnel::Error("cannot wait for " + program + ": " + std::strerror(errno));
  }
  return status;
}

// On Linux, status 768 is 3 * 256, an exit with 3, while status 9 is death by signal 9.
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
    if (ec || !fs::is_regular_file(p, ec) || access(p.c_str(), X_OK) != 0) return "";
    return p.lexically_normal().string();
  }
  const char* path = std::getenv("PATH");
  std::string dirs = path != nullptr ? path : "/usr/local/bin:/usr/bin:/bin";
  std::size_t start = 0;
  // The <= lets an empty last entry count: for "/bin:" start reaches 5, the size, and the empty
  // dir is searched as the current directory.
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

std::string ownDirectory() {
  std::error_code ec;
  // A failure gives "", on which findTrainProgram goes on to search PATH.
  const fs::path self = fs::read_symlink("/proc/self/exe", ec);
  return ec ? std::string() : self.parent_path().string();
}

}  // namespace tarnel
