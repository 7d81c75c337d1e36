#pragma once
// A two-layer network like NNt whose output layer has the identity
// activation, so its outputs are unbounded and its cost is the sum of squared
// differences. Built only from a weight file in NNt's format.

#include <istream>
#include <string>

#include "TwoLayerNetwork.h"

class NNr : public TwoLayerNetwork {
 public:
  explicit NNr(std::istream& in, const std::string& source = "");
};
