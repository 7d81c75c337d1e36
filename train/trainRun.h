#pragma once
// The training program's run sequence, callable in-process by tests.
// Throws Fatal for every failure that ends the program; returns the exit status otherwise.
int runTrain(int argc, char** argv);
