#pragma once
// The shared body of every program's main: runs the program and turns a fatal
// error, or memory running out, into its message on standard error and status 1.

// Returns what `run` returns, or the error's status.
int runMain(int (*run)(int, char**), int argc, char** argv);

// What a program says when memory runs out (after its own prefix, if any).
inline const char* const kOutOfMemoryMessage =
    "OUT OF MEMORY: the input needs more memory than this machine can give\n";
