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

// A single-layer weight file: the header, then one block whose groups are the
// header's. With `own` and `layer` given, it must also have their shape.
struct SingleLayerFile {
  NetworkHeader header;
  LayerBlock layer;
};
SingleLayerFile parseSingleLayerFile(std::istream& in, const std::string& source,
                                     const NetworkHeader* own = nullptr, const Layer* layer = nullptr);

// The two-layer passes every two-layer shape runs: the hidden layer with the
// caller's inputs, then the output layer on the hidden outputs; gradients of
// the output layer from its stored input, then of the hidden layer.
template <class... In>
void forwardTwoLayer(Layer& lower, Layer& upper, In... in) {
  lower.forward(in...);
  forwardUpper(lower, upper);
}
template <class... In>
void gradientTwoLayer(Layer& upper, Layer& lower, In... in) {
  upper.gradient();
  lower.gradient(in...);
}

// The input bookkeeping of a network (attribute and contextual widths, the
// input error buffer) from the layer that reads the network input.
template <class Network>
void deriveInputBookkeeping(Network& n, const Layer& inputLayer) {
  n.attributeSizes.assign(inputLayer.groupSize.begin(), inputLayer.groupSize.begin() + inputLayer.nAttributes);
  n.contextualSizes.assign(inputLayer.groupSize.begin() + inputLayer.nAttributes, inputLayer.groupSize.end());
  n.attributeWidth = inputLayer.attributeWidth;
  n.inputDelta.assign(inputLayer.inputWidth, 0.0);
}

// Copies the header's values into a network's members, and back.
template <class Network>
void takeHeader(Network& n, const NetworkHeader& h) {
  n.nOutputs = h.nOutputs;
  n.nHidden = h.nHidden;
  n.nAttributes = h.nAttributes;
  n.nContextual = h.nContextual;
  n.reserved = h.reserved;
  n.outputLayer = h.outputLayer;
  n.lowerBackprop = h.lowerBackprop;
}
template <class Network>
NetworkHeader headerOf(const Network& n) {
  return {n.nOutputs, n.nHidden, n.nAttributes, n.nContextual, n.reserved, n.outputLayer, n.lowerBackprop};
}

// Applies a layer operation (update rule, reset, initialisation) to the
// hidden layer, then the output layer: the order every two-layer shape uses.
template <class Op>
void lowerThenUpper(Layer& lower, Layer& upper, Op op) {
  op(lower);
  op(upper);
}

// Loads a two-layer weight file into a network of the same shape: parse and
// check everything first, then commit and set the layer flags again.
template <class Network>
void readTwoLayer(Network& n, std::istream& in, const std::string& source) {
  const NetworkHeader own = headerOf(n);
  const TwoLayerFile f = parseTwoLayerFile(in, source, &own, n.upper.get(), n.lower.get());
  takeHeader(n, f.header);
  n.upper->commit(f.upper);
  n.lower->commit(f.lower);
  setTwoLayerFlags(*n.upper, *n.lower, n.outputLayer, n.lowerBackprop);
}
