#pragma once
// The thirteen options of one model as tarnelCV writes them into each
// myOptions file.

#include <istream>
#include <string>

// Defaults chosen on ESOL (docs/tarnelCV.md, "Default options"): 15 hidden
// units and 15 atom-state outputs, logP as an input, a learning rate falling
// from 0.02 to 0.003 over 150 epochs, updates every 5 molecules.
struct ModelOptions {
  int classes = 1;
  int ONN_OUTPUTS_NUMBER = 1;
  int ONN_HIDDEN_UNITS = 15;
  int MNN_OUTPUTS_NUMBER = 15;
  int MNN_HIDDEN_UNITS = 15;
  int seed = 1;
  double epsilon = 0.02;
  int nEpochs = 150;
  int batchBlocks = 5;
  int folds = 10;
  double epsilonMin = 0.003;
  int epsEpoch = 150;
  int properties = 1;
};

// Overrides the fields named in an options file ("key value" words, the keys
// of myOptions); refuses unknown keys and malformed values, since a typo would
// otherwise silently train with a default. Returns true if it gave a seed.
bool readModelOptions(const std::string& path, ModelOptions& options);
// The same from a stream; `source` names it in messages.
bool readModelOptions(std::istream& in, const std::string& source, ModelOptions& options);
bool isModelOptionKey(const std::string& key);
bool isIntegerModelOption(const std::string& key);
// Sets one field from its text; source names the file or line in errors.
void setModelOption(ModelOptions& options, const std::string& key, const std::string& value,
                    const std::string& source);
// Refuses values the trainer cannot train with.
void checkModelOptions(const ModelOptions& options, const std::string& source);
// "key value" lines in the trainer's member order.
std::string modelOptionsText(const ModelOptions& options);
