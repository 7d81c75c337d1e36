/*
 * Sets up the zero-filled input and output buffers of one node and marks its symbol in the
 * attribute input.
 */
#include "nodeIO.h"

#include <iostream>

#include "Console.h"

NodeIO::NodeIO(int attributeWidth_, int contextualWidth_, int outputWidth_)
    : attributeWidth(attributeWidth_),
      contextualWidth(contextualWidth_),
      outputWidth(outputWidth_),
      attributeInput(static_cast<size_t>(attributeWidth_), 0.0),
      contextualInput(static_cast<size_t>(contextualWidth_), 0.0),
      output(static_cast<size_t>(outputWidth_), 0.0) {}

NodeIO::NodeIO(const NodeIO& other)
    : attributeWidth(other.attributeWidth),
      contextualWidth(other.contextualWidth),
      outputWidth(other.outputWidth),
      attributeInput(other.attributeInput),
      contextualInput(other.contextualInput),
      output(other.output) {
  console() << "calling NodeIO copy constructor" << std::endl;
}

// Entries are set but not cleared, so attributeInput must be all zeros on entry to end up one-hot.
// With vocabulary C, N, O the symbol N gives 0, 1, 0; an unknown symbol changes nothing.
void NodeIO::categoricalInit(const std::string& symbol, const std::vector<std::string>& vocabulary) {
  for (size_t k = 0; k < vocabulary.size() && k < attributeInput.size(); ++k) {
    if (vocabulary[k] == symbol) {
      attributeInput[k] = 1.0;
      return;
    }
  }
}
