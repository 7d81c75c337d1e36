/*
 * Builds and runs a network of two layers by handing each pass to the shared two-layer procedures.
 * The inherited upper is the output layer and lower the hidden layer that reads the input. Values
 * go from lower to upper in forward and errors from upper to lower in backward. Gradients use what
 * the layers kept from those passes, so both run first.
 */
#include "NN.h"

#include "General.h"

NN::NN(const TwoLayerFile& f) : NNperc(f.header, f.upper) {
  lower = std::make_unique<Layer_tanh>(f.lower);
  // The base constructor derived these from the output layer, whose input is the hidden outputs.
  // Without this second call inputDelta would have the wrong length.
  deriveInputBookkeeping(*this, *lower);
  // The base constructor gave the output layer lowerBackprop; this restores full propagation
  // there, which the hidden layer's error depends on.
  setFlags();
}

NN::NN(std::istream& in, const std::string& source) : NN(parseTwoLayerFile(in, source)) {}

void NN::setFlags() { setTwoLayerFlags(*upper, *lower, outputLayer, lowerBackprop); }

void NN::read(std::istream& in, const std::string& source) { readTwoLayer(*this, in, source); }

void NN::write(std::ostream& out) const { writeTwoLayerFile(out, headerOf(*this), *upper, *lower); }

void NN::forward(const int* a) { forwardTwoLayer(*lower, *upper, a); }
void NN::forward(const double* x) { forwardTwoLayer(*lower, *upper, x); }
void NN::forward(const int* a, const double* c) { forwardTwoLayer(*lower, *upper, a, c); }
void NN::forward(const double* x, const double* c) { forwardTwoLayer(*lower, *upper, x, c); }

double NN::backward(const double* v, double w) {
  return backwardTwoLayer(*upper, *lower, v, w, lowerBackprop, inputDelta);
}

void NN::gradient(const int* a, const double*) { gradientTwoLayer(*upper, *lower, a); }
void NN::gradient(const double* x, const double*) { gradientTwoLayer(*upper, *lower, x); }
void NN::gradient(const int* a, const double* c, const double*) { gradientTwoLayer(*upper, *lower, a, c); }
void NN::gradient(const double* x, const double* c, const double*) { gradientTwoLayer(*upper, *lower, x, c); }

void NN::updateWeights(double rate) {
  lowerThenUpper(*lower, *upper, [rate](Layer& l) { l.updateWeights(rate, 1); });
}

void NN::updateWeightsL1(double rate) {
  lowerThenUpper(*lower, *upper, [rate](Layer& l) { l.updateWeightsL1(rate); });
}

void NN::updateWeightsClipped(double rate) {
  lowerThenUpper(*lower, *upper, [rate](Layer& l) { l.updateWeightsClipped(rate); });
}

void NN::resetGradient() {
  lowerThenUpper(*lower, *upper, [](Layer& l) { l.resetGradient(); });
}

void NN::initWeights(int seed) {
  lowerThenUpper(*lower, *upper, [seed](Layer& l) { l.initWeights(seed); });
}

void NN::set_input(int mode) {
  if (mode < 0 || mode > 2) fatal("set_input: mode " + std::to_string(mode) + ", expected 0, 1 or 2\n");
  // The member decides what backward copies into inputDelta and the layer's flag what it computes,
  // so both change together.
  lowerBackprop = mode;
  lower->backprop = mode;
}
