#include "NNt.h"

#include <iostream>

#include "General.h"

NNt::NNt(int attributes, int contextual, int hidden, int outputs, const int* sizes, int reservedValue,
         int outputLayerFlag, int lowerBackpropMode)
    : nAttributes(attributes),
      nContextual(contextual),
      nHidden(hidden),
      nOutputs(outputs),
      reserved(reservedValue),
      outputLayer(outputLayerFlag),
      lowerBackprop(lowerBackpropMode) {
  if (hidden < 0 || hidden > maxUnits || outputs < 0 || outputs > maxUnits)
    fatal("NNt: " + std::to_string(hidden) + " hidden units and " + std::to_string(outputs) +
          " outputs, each must be 0 to " + std::to_string(maxUnits) + "\n");
  if (attributes < 0 || contextual < 0) fatal("NNt: negative number of inputs\n");
  if (lowerBackpropMode < 0 || lowerBackpropMode > 2)
    fatal("NNt: lowerBackprop " + std::to_string(lowerBackpropMode) + ", expected 0, 1 or 2\n");
  upper = std::make_unique<Layer_tanh>(nOutputs, 0, nHidden, nullptr);
  lower = std::make_unique<Layer_tanh>(nHidden, nAttributes, nContextual, sizes);
  attributeSizes.assign(lower->groupSize.begin(), lower->groupSize.begin() + nAttributes);
  contextualSizes.assign(nContextual, 1);
  attributeWidth = lower->attributeWidth;
  inputDelta.assign(lower->inputWidth, 0.0);
  setFlags();
}

NNt::NNt(std::istream& in, const std::string& source) {
  const TwoLayerFile f = parseTwoLayerFile(in, source);
  const NetworkHeader& h = f.header;
  nOutputs = h.nOutputs;
  nHidden = h.nHidden;
  nAttributes = h.nAttributes;
  nContextual = h.nContextual;
  reserved = h.reserved;
  outputLayer = h.outputLayer;
  lowerBackprop = h.lowerBackprop;
  upper = std::make_unique<Layer_tanh>(f.upper);
  lower = std::make_unique<Layer_tanh>(f.lower);
  attributeSizes.assign(f.lower.groupSize.begin(), f.lower.groupSize.begin() + nAttributes);
  contextualSizes.assign(f.lower.groupSize.begin() + nAttributes, f.lower.groupSize.end());
  attributeWidth = lower->attributeWidth;
  inputDelta.assign(lower->inputWidth, 0.0);
  setFlags();
}

NetworkHeader NNt::header() const {
  return {nOutputs, nHidden, nAttributes, nContextual, reserved, outputLayer, lowerBackprop};
}

void NNt::setFlags() { setTwoLayerFlags(*upper, *lower, outputLayer, lowerBackprop); }

void NNt::read(std::istream& in, const std::string& source) {
  const NetworkHeader own = header();
  const TwoLayerFile f = parseTwoLayerFile(in, source, &own, upper.get(), lower.get());
  // Everything is valid: commit.
  reserved = f.header.reserved;
  outputLayer = f.header.outputLayer;
  lowerBackprop = f.header.lowerBackprop;
  upper->commit(f.upper);
  lower->commit(f.lower);
  setFlags();
}

void NNt::write(std::ostream& out) const { writeTwoLayerFile(out, header(), *upper, *lower); }

void NNt::forward(const int* a) {
  lower->forward(a);
  forwardUpper(*lower, *upper);
}

void NNt::forward(const double* x) {
  lower->forward(x);
  forwardUpper(*lower, *upper);
}

void NNt::forward(const int* a, const double* c) {
  lower->forward(a, c);
  forwardUpper(*lower, *upper);
}

void NNt::forward(const double* x, const double* c) {
  lower->forward(x, c);
  forwardUpper(*lower, *upper);
}

double NNt::backward(const double* v, double w) {
  return backwardTwoLayer(*upper, *lower, v, w, lowerBackprop, inputDelta);
}

void NNt::gradient(const int* a, const double*) {
  upper->gradient();
  lower->gradient(a);
}

void NNt::gradient(const double* x, const double*) {
  upper->gradient();
  lower->gradient(x);
}

void NNt::gradient(const int* a, const double* c, const double*) {
  upper->gradient();
  lower->gradient(a, c);
}

void NNt::gradient(const double* x, const double* c, const double*) {
  upper->gradient();
  lower->gradient(x, c);
}

void NNt::resetGradient() {
  lower->resetGradient();
  upper->resetGradient();
}

void NNt::scaleGradient(int n) {
  upper->scaleGradient(n);
  lower->scaleGradient(n);
}

void NNt::getDWcontribution(const double* x, const double* c, const double*) const {
  std::cout << "DW contribution for upper \n";
  upper->getDWcontribution();
  std::cout << "DW contribution for lower \n";
  lower->getDWcontribution(x, c);
}

void NNt::updateWeights(double rate) {
  lower->updateWeights(rate, 1);
  upper->updateWeights(rate, 1);
}

void NNt::updateWeightsL1(double rate) {
  lower->updateWeightsL1(rate);
  upper->updateWeightsL1(rate);
}

void NNt::updateWeightsClipped(double rate) {
  lower->updateWeightsClipped(rate);
  upper->updateWeightsClipped(rate);
}

void NNt::updateWeightsClippedWeighted(double rate, double decay) {
  lower->updateWeightsClippedWeighted(rate, decay);
  upper->updateWeightsClippedWeighted(rate, decay);
}

void NNt::initWeights(int seed) {
  lower->initWeights(seed);
  upper->initWeights(seed);
}
