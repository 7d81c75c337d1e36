#pragma once
// Procedures shared by the network shapes built from Layer: the weight-file
// header, the two-layer file (output block, then hidden block) and the
// two-layer backward pass. Each network class delegates to these, so every
// shape reads, writes and propagates errors the same way.

#include <istream>
#include <ostream>
#include <string>
#include <vector>

#include "Layer.h"

// The header line of a weight file, in file order.
struct NetworkHeader {
  int nOutputs = 0, nHidden = 0, nAttributes = 0, nContextual = 0, reserved = 0, outputLayer = 0,
      lowerBackprop = 0;
};

// Reads the seven header integers; refuses sizes out of range and a
// lowerBackprop other than 0, 1 or 2.
NetworkHeader parseNetworkHeader(std::istream& in, const std::string& where);
void writeNetworkHeader(std::ostream& out, const NetworkHeader& h);
// Fatal naming the first header size that differs from `own`.
void checkSameSizes(const NetworkHeader& file, const NetworkHeader& own, const std::string& where);

// A whole two-layer weight file as read, checked to be self-consistent: the
// output block takes exactly the nHidden hidden outputs, the hidden block has
// the header's groups.
struct TwoLayerFile {
  NetworkHeader header;
  LayerBlock upper, lower;
};
// With `own`, `upper` and `lower` given, the file must also have their shape;
// each size is compared as soon as it is read, so the message names the
// first difference rather than a later early end.
TwoLayerFile parseTwoLayerFile(std::istream& in, const std::string& source, const NetworkHeader* own = nullptr,
                               const Layer* upper = nullptr, const Layer* lower = nullptr);
void writeTwoLayerFile(std::ostream& out, const NetworkHeader& h, const Layer& upper, const Layer& lower);

// Message prefix for a weight file: "weight file NAME" or "weight file".
std::string weightFileName(const std::string& source);

// Runs the output layer on the hidden layer's outputs (it has no attribute groups).
void forwardUpper(const Layer& lower, Layer& upper);
// Copies the input error of `layer` into a network's inputDelta: mode 1 the
// contextual part, 2 all of it, 0 nothing.
void copyInputDelta(const Layer& layer, int mode, std::vector<double>& inputDelta);
// Output layer backward, its error at the hidden outputs into the hidden
// layer, then the network input error by lowerBackprop. Answers the output cost.
double backwardTwoLayer(Layer& upper, Layer& lower, const double* v, double w, int lowerBackprop,
                        std::vector<double>& inputDelta);
// Flags an owning network sets on its layers after building or reading them.
void setTwoLayerFlags(Layer& upper, Layer& lower, int outputLayer, int lowerBackprop);
