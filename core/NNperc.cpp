/*
 * Runs a network of one softmax layer, which takes the network input and gives the outputs, so
 * nearly each method is a single call on upper. The object itself keeps the header values and
 * inputDelta, a copy of the layer's input error. Constructors parse the file first and then meet
 * in the one that takes a header and a block.
 */
#include "NNperc.h"

#include "General.h"

NNperc::NNperc(const NetworkHeader& header, const LayerBlock& outputBlock) {
  // The header comes first because setFlags reads outputLayer and lowerBackprop from the members.
  takeHeader(*this, header);
  upper = std::make_unique<Layer_soft>(outputBlock);
  deriveInputBookkeeping(*this, *upper);
  setFlags();
}

NNperc::NNperc(const SingleLayerFile& f) : NNperc(f.header, f.layer) {}

NNperc::NNperc(std::istream& in, const std::string& source) : NNperc(parseSingleLayerFile(in, source)) {}

// The single layer is both the output layer and the layer that reads the input.
void NNperc::setFlags() {
  // A header value of 5 gives the layer 1, while the member keeps 5 and write puts 5 back.
  upper->outputLayer = outputLayer != 0 ? 1 : 0;
  upper->backprop = lowerBackprop;
}

void NNperc::read(std::istream& in, const std::string& source) {
  const NetworkHeader own = headerOf(*this);
  // Parsing fills a separate object and compares it with the present shape, so inputDelta and the
  // group sizes still fit afterwards.
  const SingleLayerFile f = parseSingleLayerFile(in, source, &own, upper.get());
  takeHeader(*this, f.header);
  upper->commit(f.layer);
  // The file may carry other flag values than before, since only sizes are compared.
  setFlags();
}

void NNperc::write(std::ostream& out) const {
  writeNetworkHeader(out, headerOf(*this));
  upper->write(out);
}

void NNperc::forward(const int* a) { upper->forward(a); }
void NNperc::forward(const double* x) { upper->forward(x); }
void NNperc::forward(const int* a, const double* c) { upper->forward(a, c); }
void NNperc::forward(const double* x, const double* c) { upper->forward(x, c); }

double NNperc::backward(const double* v, double w) {
  const double e = upper->backward(v, w);
  copyInputDelta(*upper, lowerBackprop, inputDelta);
  return e;
}

void NNperc::gradient(const int* a, const double*) { upper->gradient(a); }
void NNperc::gradient(const double* x, const double*) { upper->gradient(x); }
void NNperc::gradient(const int* a, const double* c, const double*) { upper->gradient(a, c); }
void NNperc::gradient(const double* x, const double* c, const double*) { upper->gradient(x, c); }

void NNperc::updateWeights(double rate) { upper->updateWeights(rate, 1); }
void NNperc::updateWeightsL1(double rate) { upper->updateWeightsL1(rate); }
void NNperc::updateWeightsClipped(double rate) { upper->updateWeightsClipped(rate); }
void NNperc::resetGradient() { upper->resetGradient(); }
void NNperc::initWeights(int seed) { upper->initWeights(seed); }

void NNperc::set_input(int mode) {
  if (mode < 0 || mode > 2) fatal("set_input: mode " + std::to_string(mode) + ", expected 0, 1 or 2\n");
  lowerBackprop = mode;
  upper->backprop = mode;
}
