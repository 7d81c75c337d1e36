/*
 * Adds a few operations on both layers to the shared two-layer network, which does the
 * construction and the file reading.
 */
#include "NNt.h"

#include <iostream>

#include "Console.h"

NNt::NNt(int attributes, int contextual, int hidden, int outputs, const int* sizes, int reservedValue,
         int outputLayerFlag, int lowerBackpropMode)
    : TwoLayerNetwork(attributes, contextual, hidden, outputs, sizes, reservedValue, outputLayerFlag,
                      lowerBackpropMode) {}

NNt::NNt(std::istream& in, const std::string& source) : TwoLayerNetwork(in, source, true) {}

void NNt::scaleGradient(int n) {
  upper->scaleGradient(n);
  lower->scaleGradient(n);
}

// Prints the output layer's part first. Only the hidden layer is given x and c, as it alone reads
// the network input; the last argument is ignored.
void NNt::getDWcontribution(const double* x, const double* c, const double*) const {
  console() << "DW contribution for upper \n";
  upper->getDWcontribution();
  console() << "DW contribution for lower \n";
  lower->getDWcontribution(x, c);
}

void NNt::updateWeightsClippedWeighted(double rate, double decay) {
  lowerThenUpper(*lower, *upper, [rate, decay](Layer& l) { l.updateWeightsClippedWeighted(rate, decay); });
}
