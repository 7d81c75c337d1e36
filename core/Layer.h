#pragma once
// One fully connected layer over a sequence of input groups (attribute groups,
// then contextual groups), with identity, tanh and softmax activations, gradient
// accumulation, the weight update rules and its text block.

#include <istream>
#include <ostream>
#include <vector>

#include "WeightText.h"

// 1 for x > 0, -1 for x < 0, 0 otherwise.
double sign(double x);
// x with its magnitude held in [0.1, 1]; 0 stays 0.
double clipped(double x);

class Layer {
 public:
  int nUnits = 0, nAttributes = 0, nContextual = 0;
  std::vector<int> groupSize;  // attribute widths, then contextual widths
  std::vector<double> output, net, input, delta, inputDelta;
  // Unit i's weights are W[i*inputWidth + k], k running over the flat input
  // vector, so group j's component c sits at k = groupOffset[j] + c.
  std::vector<double> W, dW;
  std::vector<double> B, dB;
  int outputLayer = 0;  // 1: backward receives targets; 0: the error at the outputs
  int backprop = 0;     // 0 nothing, 1 contextual part, 2 whole input to inputDelta
  int inputWidth = 0, attributeWidth = 0;
  std::vector<int> groupOffset;  // flat offset of each group

  // Contextual groups get width 1. Fatal for more than 1024 units or a negative size.
  Layer(int nUnits, int nAttributes, int nContextual, const int* attributeSizes);
  // Builds the layer from one text block; `where` names the source in messages.
  explicit Layer(std::istream& in, const std::string& where = "weight block");
  // From a block already parsed (and checked by the caller as it needs).
  explicit Layer(const LayerBlock& block);
  virtual ~Layer() = default;
  Layer(const Layer&) = delete;
  Layer& operator=(const Layer&) = delete;

  // Forward passes: a = one index per attribute group (-1: absent), x = dense
  // attribute part, c = dense contextual part.
  virtual void forward(const int* a);
  virtual void forward(const double* x);
  virtual void forward(const int* a, const double* c);
  virtual void forward(const double* x, const double* c);
  // Activation derivative at unit i, through its output.
  virtual double f1(int i) const;
  virtual double f_cost(const double* t) const;
  // v: targets (outputLayer 1) or output error (0); w weights this pattern.
  // Answers the cost against the targets, or the sum of squared deltas.
  virtual double backward(const double* v, double w);

  virtual void updateWeights(double rate);
  virtual void updateWeights(double rate, double factor);
  virtual void updateWeightsL1(double rate);
  virtual void updateWeightsClipped(double rate);
  virtual void updateWeightsClippedWeighted(double rate, double decay);
  // Adam (beta1 0.9, beta2 0.999, epsilon 1e-8) with step size `rate`; the
  // moments start at zero with the first call.
  void updateWeightsAdam(double rate);
  // Decoupled weight decay: every weight (not the biases) times 1 - factor.
  void decayWeights(double factor);
  virtual void initWeights(int seed);

  // Accumulate this pattern's contribution into dW and dB.
  void gradient(const int* a);
  void gradient(const double* x);
  void gradient(const int* a, const double* c);
  void gradient(const double* x, const double* c);
  void gradient();  // from the stored input
  void resetGradient();

  // Loads a block of the same shape; refuses any other block, a short block or
  // a non-number with Fatal and leaves the layer unchanged. Resets the flags.
  void read(std::istream& in, const std::string& where = "weight block");
  // The text block, 16 significant digits (sets that precision on the stream).
  void write(std::ostream& out) const;
  // Fatal (naming what differs) unless the block has this layer's shape.
  void checkShape(const LayerBlock& block, const std::string& where) const;
  // Takes the weights of a block already checked by checkShape.
  void commit(const LayerBlock& block);

  double log_cost(const double* t) const;
  double sq_cost(const double* t) const;
  void set_dW(const double* const* const* g);  // g[unit][group][component]
  double dlength() const;
  void scaleGradient(int n);  // divides dW and dB by n*n
  void getDWcontribution(const double* x, const double* c) const;
  void getDWcontribution() const;
  void softmax();
  void squash();

 protected:
  // Sets output from net; the variants replace the identity.
  virtual void activate();
  // The shared backward procedure; derivativeAtTargets false leaves f1 out
  // of the error term when v holds targets (cross-entropy through softmax).
  double backwardPass(const double* v, double w, bool derivativeAtTargets);

 private:
  void alloc(int units, int groups, const int* sizes);
  void checkIndices(const int* a) const;
  void addIndexed(const int* a);
  void accumulateBias();
  void addDense(int from, int to, const double* values);
  void accumulateIndexed(const int* a);
  void accumulateDense(int from, int to, const double* values);
  double sumSquaredGradient() const;
  void plainStep(double step);
  void clippedStep(double rate, double decay);
  std::vector<double> target_;  // copy of v: backward reads all of v first
  // Adam moments of W then B, and the steps taken.
  std::vector<double> adamMean_, adamSquare_;
  long adamSteps_ = 0;
};

// Hidden units: output = tanh(net).
class Layer_tanh : public Layer {
 public:
  using Layer::Layer;
  double f1(int i) const override;

  // Inverted dropout while training: with dropping on, each forward pass keeps
  // each unit with probability 1 - rate, scaled by 1 / (1 - rate), and drops
  // the others; the derivative follows the same mask. The draws come from a
  // generator of its own seeded here; with dropping off (always at
  // prediction) the layer is plain tanh.
  void setDropout(double rate, unsigned long long seed);
  void setDropping(bool on) { dropping_ = on && dropRate_ > 0; }

 protected:
  void activate() override;

 private:
  double nextUniform();
  double dropRate_ = 0;
  bool dropping_ = false;
  unsigned long long dropState_ = 0;
  std::vector<double> keep_, squashed_;  // this pass's scale and tanh per unit
};

// Softmax output scored by cross-entropy.
class Layer_soft : public Layer {
 public:
  using Layer::Layer;
  double f1(int i) const override;
  double f_cost(const double* t) const override;
  double backward(const double* v, double w) override;

 protected:
  void activate() override;
};
