#pragma once
// The subcommands of tarnelCV. Each takes its own argv (argv[0] = its name),
// returns the exit status and throws tarnel::Error for a failure that ends it.

int splitCommand(int argc, char** argv);
int runCommand(int argc, char** argv);
int slurmCommand(int argc, char** argv);
int reportCommand(int argc, char** argv);
int searchCommand(int argc, char** argv);
