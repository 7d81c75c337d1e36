#include "TwoLayerNetwork.h"

#include "General.h"

// All sizes are checked before anything is allocated.
TwoLayerNetwork::TwoLayerNetwork(int attributes, int contextual, int hidden, int outputs, const int* sizes,
                                 int reservedValue, int outputLayerFlag, int lowerBackpropMode) {
  if (hidden < 0 || hidden > maxUnits || outputs < 0 || outputs > maxUnits)
    fatal("NNt: " + std::to_string(hidden) + " hidden units and " + std::to_string(outputs) +
          " outputs, each must be 0 to " + std::to_string(maxUnits) + "\n");
  if (attributes < 0 || contextual < 0) fatal("NNt: negative number of inputs\n");
  if (lowerBackpropMode < 0 || lowerBackpropMode > 2)
    fatal("NNt: lowerBackprop " + std::to_string(lowerBackpropMode) + ", expected 0, 1 or 2\n");
  // Fills the members that the next lines size the layers from, so it must come first. The header
  // lists outputs and hidden units before the inputs, unlike the parameters.
  takeHeader(*this, {outputs, hidden, attributes, contextual, reservedValue, outputLayerFlag, lowerBackpropMode});
  // The output layer has no attribute inputs: the hidden units reach it as nHidden contextual
  // ones.
  upper = std::make_unique<Layer_tanh>(nOutputs, 0, nHidden, nullptr);
  lower = std::make_unique<Layer_tanh>(nHidden, nAttributes, nContextual, sizes);
  deriveInputBookkeeping(*this, *lower);
  setFlags();
}

TwoLayerNetwork::TwoLayerNetwork(std::istream& in, const std::string& source, bool tanhOutput) {
  build(parseTwoLayerFile(in, source), tanhOutput);
}

// The file's weights are the same in form for either output layer; tanhOutput alone decides which
// activation is applied to them.
void TwoLayerNetwork::build(const TwoLayerFile& f, bool tanhOutput) {
  takeHeader(*this, f.header);
  if (tanhOutput)
    upper = std::make_unique<Layer_tanh>(f.upper);
  else
    upper = std::make_unique<Layer>(f.upper);
  lower = std::make_unique<Layer_tanh>(f.lower);
  deriveInputBookkeeping(*this, *lower);
  setFlags();
}

// Copies outputLayer and lowerBackprop to the layers. A newly created layer does not know them, so
// call this after each replacement.
void TwoLayerNetwork::setFlags() { setTwoLayerFlags(*upper, *lower, outputLayer, lowerBackprop); }

void TwoLayerNetwork::read(std::istream& in, const std::string& source) { readTwoLayer(*this, in, source); }

void TwoLayerNetwork::write(std::ostream& out) const { writeTwoLayerFile(out, headerOf(*this), *upper, *lower); }

void TwoLayerNetwork::forward(const int* a) { forwardTwoLayer(*lower, *upper, a); }
void TwoLayerNetwork::forward(const double* x) { forwardTwoLayer(*lower, *upper, x); }
void TwoLayerNetwork::forward(const int* a, const double* c) { forwardTwoLayer(*lower, *upper, a, c); }
void TwoLayerNetwork::forward(const double* x, const double* c) { forwardTwoLayer(*lower, *upper, x, c); }

double TwoLayerNetwork::backward(const double* v, double w) {
  return backwardTwoLayer(*upper, *lower, v, w, lowerBackprop, inputDelta);
}

// Lets the caller supply the derivative of any loss. The output layer's flag is changed for this
// one pass and put back, so a later backward reads its argument as before.
double TwoLayerNetwork::backwardFromOutputError(const double* error) {
  // With outputLayer 0 the layer's delta is f'(net) * error, the same product
  // it forms from targets (f'(net) * (output - target)) when error is output - target.
  const int saved = upper->outputLayer;
  upper->outputLayer = 0;
  const double e = backwardTwoLayer(*upper, *lower, error, 1.0, lowerBackprop, inputDelta);
  upper->outputLayer = saved;
  return e;
}

// Call after a backward pass with the same input that went forward, since the gradient combines
// that input with the errors backward computed.
void TwoLayerNetwork::gradient(const int* a, const double*) { gradientTwoLayer(*upper, *lower, a); }
void TwoLayerNetwork::gradient(const double* x, const double*) { gradientTwoLayer(*upper, *lower, x); }
void TwoLayerNetwork::gradient(const int* a, const double* c, const double*) {
  gradientTwoLayer(*upper, *lower, a, c);
}
void TwoLayerNetwork::gradient(const double* x, const double* c, const double*) {
  gradientTwoLayer(*upper, *lower, x, c);
}

void TwoLayerNetwork::updateWeights(double rate) {
  lowerThenUpper(*lower, *upper, [rate](Layer& l) { l.updateWeights(rate, 1); });
}

void TwoLayerNetwork::updateWeightsL1(double rate) {
  lowerThenUpper(*lower, *upper, [rate](Layer& l) { l.updateWeightsL1(rate); });
}

void TwoLayerNetwork::updateWeightsClipped(double rate) {
  lowerThenUpper(*lower, *upper, [rate](Layer& l) { l.updateWeightsClipped(rate); });
}

void TwoLayerNetwork::updateWeightsAdam(double rate) {
  lowerThenUpper(*lower, *upper, [rate](Layer& l) { l.updateWeightsAdam(rate); });
}

void TwoLayerNetwork::decayWeights(double factor) {
  lowerThenUpper(*lower, *upper, [factor](Layer& l) { l.decayWeights(factor); });
}

// The hidden layer is built as a Layer_tanh on every path.
void TwoLayerNetwork::setHiddenDropout(double rate, unsigned long long seed) {
  static_cast<Layer_tanh&>(*lower).setDropout(rate, seed);
}

void TwoLayerNetwork::dropHidden(bool on) { static_cast<Layer_tanh&>(*lower).setDropping(on); }

// Discards the present output weights and keeps the hidden layer, so call it before initialising
// or loading weights.
void TwoLayerNetwork::useLinearOutput() {
  upper = std::make_unique<Layer>(nOutputs, 0, nHidden, nullptr);
  setFlags();
}

void TwoLayerNetwork::resetGradient() {
  lowerThenUpper(*lower, *upper, [](Layer& l) { l.resetGradient(); });
}

// Both layers are handed the same seed, not successive ones.
void TwoLayerNetwork::initWeights(int seed) {
  lowerThenUpper(*lower, *upper, [seed](Layer& l) { l.initWeights(seed); });
}
