#pragma once
// What NNt and NNr share: a hidden tanh layer under an output layer, their
// members, passes, update rules and weight file. They differ only in the
// output layer's activation (tanh for NNt, identity for NNr) and in the extra
// operations NNt offers.

#include <istream>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "Layer.h"
#include "NetworkPasses.h"

class TwoLayerNetwork {
 public:
  int nAttributes = 0, nContextual = 0, attributeWidth = 0, nHidden = 0, nOutputs = 0;
  std::vector<int> attributeSizes, contextualSizes;
  int reserved = 0, outputLayer = 0, lowerBackprop = 0;
  // Error at the network input after backward, laid out as the flat input.
  std::vector<double> inputDelta;
  std::unique_ptr<Layer> upper, lower;  // output layer, hidden layer

  virtual ~TwoLayerNetwork() = default;
  TwoLayerNetwork(const TwoLayerNetwork&) = delete;
  TwoLayerNetwork& operator=(const TwoLayerNetwork&) = delete;

  void forward(const int* a);
  void forward(const double* x);
  void forward(const int* a, const double* c);
  void forward(const double* x, const double* c);
  // v: targets (outputLayer 1) or the error at the outputs (0). Answers the
  // output layer's cost.
  double backward(const double* v, double w);
  // backward with v taken as the error at the outputs (the loss's derivative
  // by each output), whatever outputLayer says.
  double backwardFromOutputError(const double* error);
  // The last argument is not read.
  void gradient(const int* a, const double* unused);
  void gradient(const double* x, const double* unused);
  void gradient(const int* a, const double* c, const double* unused);
  void gradient(const double* x, const double* c, const double* unused);
  void resetGradient();

  // Each applies to the hidden layer, then the output layer.
  virtual void updateWeights(double rate);
  virtual void updateWeightsL1(double rate);
  virtual void updateWeightsClipped(double rate);
  void updateWeightsAdam(double rate);
  // Both layers' weights (not the biases) times 1 - factor.
  void decayWeights(double factor);
  // Dropout of the hidden units (Layer_tanh::setDropout): the rate and seed,
  // then on while training steps run and off for every other pass.
  void setHiddenDropout(double rate, unsigned long long seed);
  void dropHidden(bool on);
  virtual void initWeights(int seed);
  // Replaces the output layer by an identity layer of the same shape (zero
  // weights), so the outputs are not bounded.
  void useLinearOutput();

  // Loads a weight file of this network's shape. Any other shape, an early
  // end or a non-number is refused with Fatal and the network is unchanged.
  void read(std::istream& in, const std::string& source = "");
  void write(std::ostream& out) const;

  const std::vector<double>& outputs() const { return upper->output; }

 protected:
  // Zero weights, tanh output layer. Fatal for more than 1024 hidden units or
  // outputs, a negative size, or a lowerBackprop other than 0, 1, 2.
  TwoLayerNetwork(int nAttributes, int nContextual, int nHidden, int nOutputs, const int* attributeSizes,
                  int reserved, int outputLayer, int lowerBackprop);
  // From a weight file, with a tanh or an identity output layer.
  TwoLayerNetwork(std::istream& in, const std::string& source, bool tanhOutput);

 private:
  void build(const TwoLayerFile& f, bool tanhOutput);
  void setFlags();
};
