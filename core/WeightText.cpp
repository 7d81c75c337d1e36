/*
 * Turns the text of one layer into a LayerBlock, ending through fatal at the first word that does
 * not fit. Each number passes from the stream through nextWord and a whole-word check before it is
 * stored. The shape has to be read before the values, because the group widths decide how many
 * words each unit takes.
 */
#include "WeightText.h"

#include <cmath>

#include "General.h"

namespace {

std::string nextWord(std::istream& in, const std::string& where, const std::string& what) {
  std::string word;
  if (!(in >> word)) fatal(where + ": file ends where " + what + " was expected\n");
  return word;
}

}  // namespace

int readIntWord(std::istream& in, const std::string& where, const std::string& what) {
  const std::string word = nextWord(in, where, what);
  int value = 0;
  if (!parseWholeInt(word, value))
    fatal(where + ": expected an integer for " + what + ", found \"" + word + "\"\n");
  return value;
}

double readRealWord(std::istream& in, const std::string& where, const std::string& what) {
  const std::string word = nextWord(in, where, what);
  double value = 0;
  if (!parseWholeReal(word, value))
    fatal(where + ": expected a number for " + what + ", found \"" + word + "\"\n");
  return value;
}

int LayerBlock::inputWidth() const {
  int sum = 0;
  for (int size : groupSize) sum += size;
  return sum;
}

// Attribute groups come first in groupSize, contextual ones after: with widths 3, 5, 5 and one
// attribute group this gives 3, while inputWidth gives 13.
int LayerBlock::attributeWidth() const {
  int sum = 0;
  for (int j = 0; j < nAttributes; ++j) sum += groupSize[j];
  return sum;
}

LayerBlock parseLayerBlock(std::istream& in, const std::string& where) {
  LayerBlock b = parseLayerShape(in, where);
  parseLayerValues(in, where, b);
  return b;
}

LayerBlock parseLayerShape(std::istream& in, const std::string& where) {
  LayerBlock b;
  b.nUnits = readIntWord(in, where, "the number of units");
  if (b.nUnits < 0 || b.nUnits > maxUnits)
    fatal(where + ": " + std::to_string(b.nUnits) + " units, a layer holds 0 to " +
          std::to_string(maxUnits) + "\n");
  b.nAttributes = readIntWord(in, where, "the number of attribute groups");
  b.nContextual = readIntWord(in, where, "the number of contextual groups");
  if (b.nAttributes < 0 || b.nContextual < 0)
    fatal(where + ": negative number of input groups\n");
  // Widths and weights are pushed as read, so a bogus count in a short file
  // ends at the file's end instead of allocating for it up front.
  long width = 0;
  // Added as long, so two large counts do not overflow where long is wider than int.
  for (long j = 0; j < static_cast<long>(b.nAttributes) + b.nContextual; ++j) {
    const int size = readIntWord(in, where, "a group width");
    if (size < 0) fatal(where + ": negative width " + std::to_string(size) + " of group " + std::to_string(j) + "\n");
    width += size;
    // Tested after each group, so the sum inputWidth later forms in an int stays within
    // maxInputWidth.
    if (width > maxInputWidth)
      fatal(where + ": input width " + std::to_string(width) + " after group " + std::to_string(j) +
            ", a layer reads at most " + std::to_string(maxInputWidth) + " inputs\n");
    b.groupSize.push_back(size);
  }
  return b;
}

// Two units of width 3 take 8 words: three weights and a bias, twice. Values are appended, so both
// vectors must be empty on entry for weight k of unit i to land at i * width + k.
void parseLayerValues(std::istream& in, const std::string& where, LayerBlock& b) {
  const int width = b.inputWidth();
  for (int i = 0; i < b.nUnits; ++i) {
    const std::string unit = " of unit " + std::to_string(i);
    for (int k = 0; k < width; ++k) b.weights.push_back(readRealWord(in, where, "a weight" + unit));
    b.biases.push_back(readRealWord(in, where, "the bias" + unit));
  }
}
