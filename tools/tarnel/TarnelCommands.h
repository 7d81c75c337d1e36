#pragma once

namespace tarnel {
// The subcommands of `tarnel`. Each takes its own argv (argv[0] = its name),
// returns the exit status and throws Fatal for a failure that ends it.

int trainCommand(int argc, char** argv);
int predictCommand(int argc, char** argv);
int cvCommand(int argc, char** argv);
int convertCommand(int argc, char** argv);
int explainCommand(int argc, char** argv);

}  // namespace tarnel
