/*
 * Reads, checks and writes weight files and moves values and errors between two layers. Parsing
 * goes from the header to each block's shape and then its values, and the result is a plain
 * structure, so a caller can change its network after everything has passed. The networks own the
 * layers and buffers; these functions keep no state between calls.
 */
#include "NetworkPasses.h"

#include <algorithm>

#include "General.h"

std::string weightFileName(const std::string& source) {
  return source.empty() ? "weight file" : "weight file " + source;
}

NetworkHeader parseNetworkHeader(std::istream& in, const std::string& where) {
  NetworkHeader h;
  h.nOutputs = readIntWord(in, where, "the number of outputs");
  h.nHidden = readIntWord(in, where, "the number of hidden units");
  h.nAttributes = readIntWord(in, where, "the number of attribute groups");
  h.nContextual = readIntWord(in, where, "the number of contextual inputs");
  h.reserved = readIntWord(in, where, "the reserved header value");
  h.outputLayer = readIntWord(in, where, "outputLayer");
  h.lowerBackprop = readIntWord(in, where, "lowerBackprop");
  // Ranges are tested after all seven numbers are read, so a header that ends early is reported as
  // such. Zero outputs or hidden units pass.
  if (h.nOutputs < 0 || h.nOutputs > maxUnits || h.nHidden < 0 || h.nHidden > maxUnits)
    fatal(where + ": " + std::to_string(h.nOutputs) + " outputs and " + std::to_string(h.nHidden) +
          " hidden units, each must be 0 to " + std::to_string(maxUnits) + "\n");
  if (h.nAttributes < 0 || h.nContextual < 0) fatal(where + ": negative number of inputs in the header\n");
  if (h.lowerBackprop < 0 || h.lowerBackprop > 2)
    fatal(where + ": lowerBackprop " + std::to_string(h.lowerBackprop) + ", expected 0, 1 or 2\n");
  return h;
}

void writeNetworkHeader(std::ostream& out, const NetworkHeader& h) {
  out << h.nOutputs << " " << h.nHidden << " " << h.nAttributes << " " << h.nContextual << " " << h.reserved
      << " " << h.outputLayer << " " << h.lowerBackprop << "\n";
}

void checkSameSizes(const NetworkHeader& file, const NetworkHeader& own, const std::string& where) {
  auto differs = [&](const char* what, int found, int expected) {
    if (found != expected)
      fatal(where + ": the file has " + std::to_string(found) + " " + what + ", the network has " +
            std::to_string(expected) + "\n");
  };
  // The reserved value, outputLayer and lowerBackprop are not compared, so a file may change them
  // in an existing network.
  differs("outputs", file.nOutputs, own.nOutputs);
  differs("hidden units", file.nHidden, own.nHidden);
  differs("attribute groups", file.nAttributes, own.nAttributes);
  differs("contextual inputs", file.nContextual, own.nContextual);
}

TwoLayerFile parseTwoLayerFile(std::istream& in, const std::string& source, const NetworkHeader* own,
                               const Layer* upper, const Layer* lower) {
  const std::string where = weightFileName(source);
  TwoLayerFile f;
  // A reference, bound before the header is parsed, so the checks below see the values assigned to
  // f.header later.
  const NetworkHeader& h = f.header;
  auto mismatch = [&](const std::string& what, int found, int expected) {
    if (found != expected)
      fatal(where + ": " + what + " " + std::to_string(found) + ", the header says " + std::to_string(expected) +
            "\n");
  };
  f.header = parseNetworkHeader(in, where + ", header");
  if (own) checkSameSizes(h, *own, where);

  const std::string upperWhere = where + ", output layer";
  f.upper = parseLayerShape(in, upperWhere);
  // These checks hold the block to the file's own header, which also covers a file read to build a
  // new network, when there is no own shape to compare.
  mismatch("output layer units", f.upper.nUnits, h.nOutputs);
  mismatch("output layer attribute groups", f.upper.nAttributes, 0);
  mismatch("output layer inputs", f.upper.nContextual, h.nHidden);
  // Each hidden output is an input group of its own: with 15 hidden units the block must list 15
  // groups of width 1.
  for (int size : f.upper.groupSize) mismatch("output layer input width", size, 1);
  if (upper) upper->checkShape(f.upper, upperWhere);
  parseLayerValues(in, upperWhere, f.upper);

  const std::string lowerWhere = where + ", hidden layer";
  f.lower = parseLayerShape(in, lowerWhere);
  mismatch("hidden layer units", f.lower.nUnits, h.nHidden);
  mismatch("hidden layer attribute groups", f.lower.nAttributes, h.nAttributes);
  mismatch("hidden layer contextual inputs", f.lower.nContextual, h.nContextual);
  if (lower) lower->checkShape(f.lower, lowerWhere);
  parseLayerValues(in, lowerWhere, f.lower);
  return f;
}

void writeTwoLayerFile(std::ostream& out, const NetworkHeader& h, const Layer& upper, const Layer& lower) {
  writeNetworkHeader(out, h);
  // The output block goes first because parseTwoLayerFile reads it first, although updates visit
  // the hidden layer first.
  upper.write(out);
  lower.write(out);
}

// The cast picks the overload for double inputs; a bare nullptr would fit the int version equally
// well.
void forwardUpper(const Layer& lower, Layer& upper) { upper.forward(static_cast<const double*>(nullptr), lower.output.data()); }

void copyInputDelta(const Layer& layer, int mode, std::vector<double>& inputDelta) {
  if (mode != 1 && mode != 2) return;
  // With attributeWidth 6 and 10 inputs, mode 1 copies entries 6 to 9 and leaves 0 to 5 with their
  // earlier values; mode 2 copies all ten. The destination must already have the layer's input
  // width.
  const int from = mode == 2 ? 0 : layer.attributeWidth;
  std::copy(layer.inputDelta.begin() + from, layer.inputDelta.end(), inputDelta.begin() + from);
}

double backwardTwoLayer(Layer& upper, Layer& lower, const double* v, double w, int lowerBackprop,
                        std::vector<double>& inputDelta) {
  // This has to run before the hidden layer's backward, since it fills upper.inputDelta. The cost
  // answered is this one; the value returned by the hidden layer is dropped.
  const double e = upper.backward(v, w);
  // The layer copies its argument before writing, so the output layer's
  // input error can be handed over directly as the hidden error.
  lower.backward(upper.inputDelta.data(), w);
  copyInputDelta(lower, lowerBackprop, inputDelta);
  return e;
}

void setTwoLayerFlags(Layer& upper, Layer& lower, int outputLayer, int lowerBackprop) {
  upper.outputLayer = outputLayer != 0 ? 1 : 0;
  // The error at the output layer's input is the hidden layer's error, so it is needed whole even
  // when lowerBackprop is 0.
  upper.backprop = 2;
  lower.backprop = lowerBackprop;
}

// The header's nHidden has no block to match here; it is only held to its range and, with own
// given, to the network's value.
SingleLayerFile parseSingleLayerFile(std::istream& in, const std::string& source, const NetworkHeader* own,
                                     const Layer* layer) {
  const std::string where = weightFileName(source);
  SingleLayerFile f;
  f.header = parseNetworkHeader(in, where + ", header");
  if (own) checkSameSizes(f.header, *own, where);
  const std::string layerWhere = where + ", layer";
  f.layer = parseLayerShape(in, layerWhere);
  auto mismatch = [&](const std::string& what, int found, int expected) {
    if (found != expected)
      fatal(where + ": " + what + " " + std::to_string(found) + ", the header says " + std::to_string(expected) +
            "\n");
  };
  mismatch("layer units", f.layer.nUnits, f.header.nOutputs);
  mismatch("layer attribute groups", f.layer.nAttributes, f.header.nAttributes);
  mismatch("layer contextual inputs", f.layer.nContextual, f.header.nContextual);
  // The shape is compared before the values are read, so a file for another network is refused by
  // its sizes.
  if (layer) layer->checkShape(f.layer, layerWhere);
  parseLayerValues(in, layerWhere, f.layer);
  return f;
}
