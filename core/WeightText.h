#pragma once
// Strict reading of the whitespace-separated words of a weight file, and the
// parsed (not yet committed) form of one layer's text block. Readers parse into
// these temporaries first and change a network only when the whole file is valid.

#include <istream>
#include <string>
#include <vector>

// Next word as an int; Fatal naming `where` and `what` if the stream ends or the
// word is not wholly an integer.
int readIntWord(std::istream& in, const std::string& where, const std::string& what);
// Next word as a finite double, refused the same way.
double readRealWord(std::istream& in, const std::string& where, const std::string& what);

// Largest number of units a layer may have.
constexpr int maxUnits = 1024;
// Largest input width of a layer read from a file. A layer allocates its input
// buffers from the widths alone, so an unchecked width in a short file would
// ask for gigabytes; the widest real input (vocabulary plus every child slot of
// the widest per-atom network) is far below it.
constexpr int maxInputWidth = 1 << 20;

// One layer's text block as read: counts, group widths, then per unit its
// weights (group after group) and its bias.
struct LayerBlock {
  int nUnits = 0, nAttributes = 0, nContextual = 0;
  std::vector<int> groupSize;
  std::vector<double> weights;  // nUnits * inputWidth, unit after unit
  std::vector<double> biases;   // nUnits
  int inputWidth() const;
  int attributeWidth() const;
};

// Parses one block. Refuses a count out of range (units above maxUnits or
// negative, negative groups or widths), a non-number and an early end.
LayerBlock parseLayerBlock(std::istream& in, const std::string& where);
// The two halves of parseLayerBlock, so a reader can compare the shape with
// its own before reading the values: counts and widths, then weights and biases.
LayerBlock parseLayerShape(std::istream& in, const std::string& where);
void parseLayerValues(std::istream& in, const std::string& where, LayerBlock& block);
