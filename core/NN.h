#pragma once
// NNperc with a hidden tanh layer below its softmax output layer. Built from a
// weight file in NNt's format (output block, then hidden block); every pass
// follows NNt's.

#include <istream>
#include <memory>
#include <ostream>
#include <string>

#include "NNperc.h"

class NN : public NNperc {
 public:
  std::unique_ptr<Layer> lower;  // the hidden Layer_tanh

  explicit NN(std::istream& in, const std::string& source = "");

  void read(std::istream& in, const std::string& source = "") override;
  void forward(const int* a) override;
  void forward(const double* x) override;
  void forward(const int* a, const double* c) override;
  void forward(const double* x, const double* c) override;
  double backward(const double* v, double w) override;
  void gradient(const int* a, const double* unused) override;
  void gradient(const double* x, const double* unused) override;
  void gradient(const int* a, const double* c, const double* unused) override;
  void gradient(const double* x, const double* c, const double* unused) override;
  void updateWeights(double rate) override;
  void updateWeightsL1(double rate) override;
  void updateWeightsClipped(double rate) override;
  void resetGradient() override;
  void initWeights(int seed) override;
  void write(std::ostream& out) const override;
  void set_input(int mode) override;

 private:
  explicit NN(const TwoLayerFile& f);
  void setFlags();
};
