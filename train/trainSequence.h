#pragma once
// The training run after its command line and options: data set, model,
// index lists, scaling, the bound file, restart, training and test prediction.

#include <iosfwd>
#include <string>
#include <vector>

#include "myOptions.h"
#include "trainArgs.h"

// Runs the sequence; throws Fatal on every failure that ends the program.
int runTrainingSequence(const TrainArgs& request, const myOptions& options);

// The bound file: the count 6, then the six values, one per line, each in the
// shortest decimal form that reads back as the same double.
void writeBoundFile(const std::string& path, const std::vector<double>& bounds);
std::string shortestDecimal(double value);
