#pragma once
// The options of one model as tarnelCV writes them into each
// myOptions file.

#include <istream>
#include <string>

// Defaults chosen by a nested search on ESOL and AqSolDB together
// (docs/tarnelCV.md, "Default options"): children summed per bond type,
// computed atom inputs, Adam steps falling from 0.0033 to 0.0007 over 150
// epochs with updates every 10 molecules, a linear output unit, 20 atom-state
// outputs and 15 hidden units, logP as an input.
struct ModelOptions {
  int classes = 1;
  int ONN_OUTPUTS_NUMBER = 1;
  int ONN_HIDDEN_UNITS = 15;
  int MNN_OUTPUTS_NUMBER = 20;
  int MNN_HIDDEN_UNITS = 15;
  int seed = 1;
  double epsilon = 0.0033;
  int nEpochs = 150;
  int batchBlocks = 10;
  int folds = 10;
  double epsilonMin = 0.0007;
  int epsEpoch = 150;
  int properties = 1;
  // Model extensions of the trainer, each 0 (off, the original model) or 1;
  // written into myOptions only when on.
  int childSums = 1;
  int atomInputs = 1;
  int parentBond = 0;
  int adam = 1;
  int linearOutput = 1;
  // Binary labels scored by cross-entropy, and their rarer class weighted up.
  int classification = 0;
  int balance = 0;
};

// The defaults of the original model, before the extensions: sizes 15, the
// clipped rule from 0.02 to 0.003 over 150 epochs, updates every 5 molecules.
ModelOptions originalModelOptions();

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
// The same with the switches that are off as "key 0" too: an options file
// (--options) read over defaults that switch them on still means these options.
std::string modelOptionsFileText(const ModelOptions& options);
