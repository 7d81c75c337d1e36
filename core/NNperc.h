#pragma once
// A single-layer network whose layer is a Layer_soft (softmax outputs,
// cross-entropy cost), built from a weight file: the NNt header line, then one
// layer block. The header's nHidden is kept and written back, not used.

#include <istream>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "Layer.h"
#include "NetworkPasses.h"

class NNperc {
 public:
  int nAttributes = 0, nContextual = 0, attributeWidth = 0, nHidden = 0, nOutputs = 0;
  std::vector<int> attributeSizes, contextualSizes;
  int reserved = 0, outputLayer = 0, lowerBackprop = 0;
  std::vector<double> inputDelta;
  std::unique_ptr<Layer> upper;  // the Layer_soft: output and input layer at once

  explicit NNperc(std::istream& in, const std::string& source = "");
  virtual ~NNperc() = default;
  NNperc(const NNperc&) = delete;
  NNperc& operator=(const NNperc&) = delete;

  // Refuses another shape, an early end or a non-number; then nothing changes.
  virtual void read(std::istream& in, const std::string& source = "");
  virtual void forward(const int* a);
  virtual void forward(const double* x);
  virtual void forward(const int* a, const double* c);
  virtual void forward(const double* x, const double* c);
  virtual double backward(const double* v, double w);
  // The last argument is not read.
  virtual void gradient(const int* a, const double* unused);
  virtual void gradient(const double* x, const double* unused);
  virtual void gradient(const int* a, const double* c, const double* unused);
  virtual void gradient(const double* x, const double* c, const double* unused);
  virtual void updateWeights(double rate);
  virtual void updateWeightsL1(double rate);
  virtual void updateWeightsClipped(double rate);
  virtual void resetGradient();
  virtual void initWeights(int seed);
  virtual void write(std::ostream& out) const;
  // How far backward propagates into the network input (0, 1 or 2); sets
  // lowerBackprop and the input layer's backprop.
  virtual void set_input(int mode);

  const std::vector<double>& outputs() const { return upper->output; }

 protected:
  // The softmax layer from an already parsed block (NN's output layer).
  NNperc(const NetworkHeader& header, const LayerBlock& outputBlock);

 private:
  explicit NNperc(const SingleLayerFile& f);
  void setFlags();
};
