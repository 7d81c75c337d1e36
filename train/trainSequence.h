#pragma once
// The training run once its options, data set and index lists are read: the
// model, scaling, the bound file, restart, training and test prediction.

#include <iosfwd>
#include <string>
#include <vector>

#include "DataSet.h"
#include "myOptions.h"
#include "trainArgs.h"

// With logP as a network input, equal non-zero training logP values give a zero
// range and unusable scaled inputs: refused.
void refuseFlatLogP(const DataSet& data, const std::vector<int>& train, const myOptions& options);

// Runs the sequence; throws Fatal on every failure that ends the program.
int runTrainingSequence(const TrainArgs& request, const myOptions& options, DataSet& data,
                        const std::vector<int>& train, const std::vector<int>& validation,
                        const std::vector<int>& test);

// The bound file: the count 6, then the six values, one per line, each in the
// shortest decimal form that reads back as the same double.
void writeBoundFile(const std::string& path, const std::vector<double>& bounds);
