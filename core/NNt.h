#pragma once
// The two-layer tanh network (hidden layer, output layer) used for both of the
// model's networks, with its weight file. Members, passes and file handling
// are those of TwoLayerNetwork.

#include <istream>
#include <string>

#include "TwoLayerNetwork.h"

class NNt : public TwoLayerNetwork {
 public:
  // Zero weights; Fatal for more than 1024 hidden units or outputs, a negative
  // size or a lowerBackprop other than 0, 1, 2 (how far backward propagates
  // into the input: nothing, the contextual inputs, the whole input).
  NNt(int nAttributes, int nContextual, int nHidden, int nOutputs, const int* attributeSizes, int reserved,
      int outputLayer, int lowerBackprop);
  // From a weight file; `source` names it in messages.
  explicit NNt(std::istream& in, const std::string& source = "");

  void scaleGradient(int n);
  void getDWcontribution(const double* x, const double* c, const double* unused) const;
  virtual void updateWeightsClippedWeighted(double rate, double decay);
};
