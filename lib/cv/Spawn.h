#pragma once
// Starting programs without a shell, with an argument vector.

#include <sys/types.h>

#include <string>
#include <vector>

namespace tarnel {

// Starts `program` (a path, or a name looked up in PATH) with the arguments
// args (args[0] is the program's own name). When logPath is not empty, its
// standard output and error go to that file (truncated) and its standard input
// is /dev/null. The program is killed when this process ends, however it
// ends. Throws tarnel::Error if it cannot start.
pid_t spawnProgram(const std::string& program, const std::vector<std::string>& args, const std::string& logPath);

// spawnProgram, then waits; returns the wait status.
int runProgram(const std::string& program, const std::vector<std::string>& args, const std::string& logPath);

// "exit status 3" or "killed by signal 9 (Killed)".
std::string describeWaitStatus(int status);
bool exitedWithZero(int status);

// The absolute path of an executable: a path is made absolute, a bare name is
// looked up in PATH. Returns "" when there is no such executable.
std::string resolveExecutable(const std::string& program);
// The directory holding this program's own executable.
std::string ownDirectory();

}  // namespace tarnel
