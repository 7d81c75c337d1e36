#pragma once
// The per-atom network's input and output for one node under one root.

#include <string>
#include <vector>

class NodeIO {
 public:
  int attributeWidth;
  int contextualWidth;
  int outputWidth;
  // One-hot code of the atom's element over the model's vocabulary.
  std::vector<double> attributeInput;
  // MAX_CHILDREN blocks of (outputs, bond type), one per child slot.
  std::vector<double> contextualInput;
  // The node's per-atom network output under this root.
  std::vector<double> output;

  NodeIO(int attributeWidth, int contextualWidth, int outputWidth);
  // Nothing copies a record; a copy is deep and leaves a trace line.
  NodeIO(const NodeIO& other);
  NodeIO& operator=(const NodeIO&) = delete;
  NodeIO(NodeIO&&) noexcept = default;
  ~NodeIO() = default;

  // Sets the entry of the first vocabulary symbol equal to `symbol` to 1.
  void categoricalInit(const std::string& symbol, const std::vector<std::string>& vocabulary);
};
