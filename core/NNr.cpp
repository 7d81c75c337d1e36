/*
 * Passes false to the shared base constructor where NNt passes true.
 */
#include "NNr.h"

NNr::NNr(std::istream& in, const std::string& source) : TwoLayerNetwork(in, source, false) {}
