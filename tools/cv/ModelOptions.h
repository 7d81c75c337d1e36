#pragma once
// The thirteen options of one model as tarnelCV writes them into each
// myOptions file, with the defaults chosen on the bundled ESOL set.

#include <string>

struct ModelOptions {
  int classes = 1;
  int ONN_OUTPUTS_NUMBER = 1;
  int ONN_HIDDEN_UNITS = 10;
  int MNN_OUTPUTS_NUMBER = 10;
  int MNN_HIDDEN_UNITS = 10;
  int seed = 1;
  double epsilon = 0.01;
  int nEpochs = 200;
  int batchBlocks = 10;
  int folds = 10;
  double epsilonMin = 0.001;
  int epsEpoch = 200;
  int properties = 0;
};

// Overrides the fields named in an options file ("key value" words, the keys
// of myOptions); refuses unknown keys and malformed values, since a typo would
// otherwise silently train with a default. Returns true if it gave a seed.
bool readModelOptions(const std::string& path, ModelOptions& options);
// Refuses values the trainer cannot train with.
void checkModelOptions(const ModelOptions& options, const std::string& source);
// "key value" lines in the trainer's member order.
std::string modelOptionsText(const ModelOptions& options);
