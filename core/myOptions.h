#pragma once
// The hyper-parameters of one model, read from its "myOptions" file.

#include <istream>
#include <string>
#include <vector>

#include "OptionTable.h"

class myOptions {
 public:
  // Every member starts at 0, so a file that never sets `classes` is refused.
  int classes = 0;
  int ONN_OUTPUTS_NUMBER = 0;
  int ONN_HIDDEN_UNITS = 0;
  int MNN_OUTPUTS_NUMBER = 0;
  int MNN_HIDDEN_UNITS = 0;
  int seed = 0;
  double epsilon = 0;
  int nEpochs = 0;
  int batchBlocks = 0;
  int folds = 0;
  double epsilonMin = 0;
  int epsEpoch = 0;
  int properties = 0;
  // Model extensions (docs/extensions.md, docs/options.md), one member per row
  // of the option table; 0 when absent, which is the original model.
#define TARNEL_EXTENSION_MEMBER(key, type, ...) type key = 0;
  TARNEL_EXTENSION_OPTIONS(TARNEL_EXTENSION_MEMBER)
  TARNEL_TRAINING_OPTIONS(TARNEL_EXTENSION_MEMBER)
#undef TARNEL_EXTENSION_MEMBER

  myOptions() = default;

  // True when the per-atom network's inputs differ from the original model's,
  // which only the cell evaluation supports.
  bool changesNodeInputs() const { return childSums != 0 || atomInputs != 0 || parentBond != 0; }

  // Reads "key value" words until a value fails to parse or the stream ends; unknown
  // words are skipped; a repeated key keeps its later value. Throws Fatal when a
  // value is only the front of its word ("0,02", "1.2e1"), and when `classes` is 0
  // afterwards.
  explicit myOptions(std::istream& in);

  struct Extension {
    const char* key;
    int value;
  };
  // Every extension key with its value, in a fixed order.
  std::vector<Extension> extensions() const;
  // The member an extension key sets, nullptr for any other word.
  int* extensionMember(const std::string& key);
  // The member a training lever's key sets, nullptr for any other word.
  double* trainingMember(const std::string& key);

  // Echoes the options to standard output between two lines of slashes
  // (extensions only when set).
  void write() const;

  // Refuses values the programs cannot run with (network sizes outside 1..1024,
  // batchBlocks, epsEpoch or nEpochs below 1, properties other than 0 or 1, a
  // rate epsilon of 0 or less, epsilonMin below 0 or above epsilon, a training
  // lever outside its range or not finite, an extension
  // outside the option table's range).
  // Throws Fatal naming the key.
  void validate() const;
};
