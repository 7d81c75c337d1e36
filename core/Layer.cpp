#include "Layer.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iostream>
#include <string>

#include "Console.h"
#include "General.h"

double sign(double x) { return x > 0 ? 1.0 : (x < 0 ? -1.0 : 0.0); }

// Forces a nonzero step into the magnitude range 0.1 to 1 while keeping its sign: 5 becomes 1,
// -0.03 becomes -0.1, and 0.4 passes unchanged. Zero stays 0, because sign(0) is 0.
double clipped(double x) {
  const double a = sign(x) * x;
  if (a > 1) return sign(x);
  if (a < 0.1) return 0.1 * sign(x);
  return x;
}

// ---- construction and storage ----

Layer::Layer(int units, int attributes, int contextual, const int* attributeSizes)
    : nUnits(units), nAttributes(attributes), nContextual(contextual) {
  if (units < 0 || units > maxUnits)
    fatal("Layer: " + std::to_string(units) + " units, a layer holds 0 to " + std::to_string(maxUnits) + "\n");
  if (attributes < 0 || contextual < 0) fatal("Layer: negative number of input groups\n");
  if (attributes > 0 && attributeSizes == nullptr) fatal("Layer: attribute group widths missing\n");
  // Every group starts with width 1. The loop below overwrites only the attribute groups, so
  // contextual groups keep that width here; a layer built from a block can have wider ones.
  groupSize.assign(static_cast<size_t>(attributes) + contextual, 1);
  for (int j = 0; j < attributes; ++j) {
    if (attributeSizes[j] < 0)
      fatal("Layer: negative width " + std::to_string(attributeSizes[j]) + " of attribute group " +
            std::to_string(j) + "\n");
    groupSize[j] = attributeSizes[j];
  }
  alloc(units, attributes + contextual, groupSize.data());
}

Layer::Layer(std::istream& in, const std::string& where) : Layer(parseLayerBlock(in, where)) {}

Layer::Layer(const LayerBlock& block) {
  // The order of the tests matters: counts and widths are known to be non-negative before they are
  // cast to size_t or multiplied. The vector sizes are checked because commit() copies them whole
  // and later loops index them by this layer's shape.
  const bool consistent = block.nUnits >= 0 && block.nUnits <= maxUnits && block.nAttributes >= 0 &&
                          block.nContextual >= 0 &&
                          std::all_of(block.groupSize.begin(), block.groupSize.end(), [](int w) { return w >= 0; }) &&
                          block.groupSize.size() == static_cast<size_t>(block.nAttributes) + block.nContextual &&
                          block.biases.size() == static_cast<size_t>(block.nUnits) &&
                          block.weights.size() == static_cast<size_t>(block.nUnits) * block.inputWidth();
  if (!consistent) fatal("Layer: inconsistent layer block\n");
  nUnits = block.nUnits;
  nAttributes = block.nAttributes;
  nContextual = block.nContextual;
  groupSize = block.groupSize;
  alloc(nUnits, nAttributes + nContextual, groupSize.data());
  commit(block);
}

// Lays the groups end to end in one flat input. Widths 3, 2, 4 with two attribute groups give
// offsets 0, 3, 5, inputWidth 9 and attributeWidth 5. nAttributes must already be set, since it
// decides which widths count towards attributeWidth.
void Layer::alloc(int units, int groups, const int* sizes) {
  groupOffset.assign(groups, 0);
  inputWidth = 0;
  attributeWidth = 0;
  for (int j = 0; j < groups; ++j) {
    groupOffset[j] = inputWidth;
    inputWidth += sizes[j];
    if (j < nAttributes) attributeWidth += sizes[j];
  }
  output.assign(units, 0.0);
  net.assign(units, 0.0);
  delta.assign(units, 0.0);
  B.assign(units, 0.0);
  dB.assign(units, 0.0);
  target_.assign(units, 0.0);
  input.assign(inputWidth, 0.0);
  inputDelta.assign(inputWidth, 0.0);
  // One row per unit: the weight from flat input k to unit i is at i * inputWidth + k, and dW has
  // the same layout. The cast makes the product size_t, so it cannot overflow int.
  W.assign(static_cast<size_t>(units) * inputWidth, 0.0);
  dW.assign(W.size(), 0.0);
  outputLayer = 0;
  backprop = 0;
}

// Group counts are compared before widths because the loop indexes the block's widths by this
// layer's number of groups.
void Layer::checkShape(const LayerBlock& b, const std::string& where) const {
  auto differs = [&](const char* what, int found, int own) {
    fatal(where + ": block has " + std::to_string(found) + " " + what + ", the layer has " +
          std::to_string(own) + "\n");
  };
  if (b.nUnits != nUnits) differs("units", b.nUnits, nUnits);
  if (b.nAttributes != nAttributes) differs("attribute groups", b.nAttributes, nAttributes);
  if (b.nContextual != nContextual) differs("contextual groups", b.nContextual, nContextual);
  for (size_t j = 0; j < groupSize.size(); ++j)
    if (b.groupSize[j] != groupSize[j])
      fatal(where + ": group " + std::to_string(j) + " has width " + std::to_string(b.groupSize[j]) +
            " in the block, " + std::to_string(groupSize[j]) + " in the layer\n");
}

// Also clears outputLayer and backprop, so a caller that needs either must set it again after
// loading.
void Layer::commit(const LayerBlock& b) {
  W = b.weights;
  B = b.biases;
  outputLayer = 0;
  backprop = 0;
}

// The shape is compared before the values are parsed, and W and B are replaced only in the last
// step, once the whole block has been read.
void Layer::read(std::istream& in, const std::string& where) {
  LayerBlock block = parseLayerShape(in, where);
  checkShape(block, where);
  parseLayerValues(in, where, block);
  commit(block);
}

void Layer::write(std::ostream& out) const {
  // The precision stays set on the caller's stream after the return.
  out.precision(16);
  out << nUnits << "\n" << nAttributes << "\n" << nContextual << "\n";
  for (int size : groupSize) out << size << " ";
  out << "\n";
  for (int i = 0; i < nUnits; ++i) {
    const double* w = W.data() + static_cast<size_t>(i) * inputWidth;
    for (int k = 0; k < inputWidth; ++k) out << w[k] << " ";
    out << B[i] << "\n";
  }
}

// ---- forward ----

void Layer::checkIndices(const int* a) const {
  // Only the upper bound is tested, since negative indices are legal and are skipped by the
  // callers.
  for (int j = 0; j < nAttributes; ++j)
    if (a[j] >= groupSize[j])
      fatal("Layer: index " + std::to_string(a[j]) + " for attribute group " + std::to_string(j) +
            " of width " + std::to_string(groupSize[j]) + "\n");
}

// Adds the one-hot attribute groups: one weight per unit and group. An index
// below 0 marks an absent group.
void Layer::addIndexed(const int* a) {
  checkIndices(a);
  // Recording the ones in input lets gradient() without arguments and the diagnostics work after
  // an indexed pass too. Index 2 in a group at offset 3 sets input[5].
  for (int j = 0; j < nAttributes; ++j)
    if (a[j] >= 0) input[groupOffset[j] + a[j]] = 1.0;
  for (int i = 0; i < nUnits; ++i) {
    const double* w = W.data() + static_cast<size_t>(i) * inputWidth;
    double s = net[i];
    for (int j = 0; j < nAttributes; ++j)
      if (a[j] >= 0) s += w[groupOffset[j] + a[j]];
    net[i] = s;
  }
}

// Adds the dense part of the flat input from `from` to `to`, read from values.
void Layer::addDense(int from, int to, const double* values) {
  // An empty range returns early, which covers layers without attribute or without contextual
  // inputs.
  if (from >= to) return;
  for (int i = 0; i < nUnits; ++i) {
    const double* w = W.data() + static_cast<size_t>(i) * inputWidth;
    double s = net[i];
    for (int k = from; k < to; ++k) s += w[k] * values[k - from];
    net[i] = s;
  }
}

// Contextual inputs count as 0 in this form. Starting net from a copy of B adds the bias and
// discards the previous pass.
void Layer::forward(const int* a) {
  std::fill(input.begin(), input.end(), 0.0);
  net = B;
  addIndexed(a);
  activate();
}

// Reads attributeWidth values from x. The contextual part is zeroed and left out of the sum, so it
// adds nothing to net.
void Layer::forward(const double* x) {
  std::copy(x, x + attributeWidth, input.begin());
  std::fill(input.begin() + attributeWidth, input.end(), 0.0);
  net = B;
  addDense(0, attributeWidth, input.data());
  activate();
}

// c must hold inputWidth - attributeWidth values, the contextual groups in order without gaps.
// Only the attribute part needs clearing, as the copy overwrites the rest.
void Layer::forward(const int* a, const double* c) {
  std::fill(input.begin(), input.begin() + attributeWidth, 0.0);
  std::copy(c, c + (inputWidth - attributeWidth), input.begin() + attributeWidth);
  net = B;
  addIndexed(a);
  addDense(attributeWidth, inputWidth, input.data() + attributeWidth);
  activate();
}

void Layer::forward(const double* x, const double* c) {
  std::copy(x, x + attributeWidth, input.begin());
  std::copy(c, c + (inputWidth - attributeWidth), input.begin() + attributeWidth);
  net = B;
  addDense(0, inputWidth, input.data());
  activate();
}

// The identity activation, which is why the matching f1() is 1.
void Layer::activate() { output = net; }

double Layer::f1(int) const { return 1.0; }

double Layer::f_cost(const double* t) const { return sq_cost(t); }

double Layer::sq_cost(const double* t) const {
  double sum = 0;
  for (int i = 0; i < nUnits; ++i) sum += (t[i] - output[i]) * (t[i] - output[i]);
  return sum;
}

// Terms with a zero target add nothing, and a zero output is skipped because its logarithm is
// infinite. A target of 1 on a unit with output 0.5 costs about 0.693.
double Layer::log_cost(const double* t) const {
  double sum = 0;
  for (int i = 0; i < nUnits; ++i)
    if (t[i] != 0 && output[i] != 0) sum += t[i] * std::log(output[i]);
  return -sum;
}

// ---- backward ----

double Layer::backward(const double* v, double w) { return backwardPass(v, w, true); }

// For an output layer v holds the targets; otherwise it holds the error passed down for each unit.
// Needs a preceding forward pass, as output feeds both delta and f1(). With tanh, output 0.8,
// target 1 and w = 1, delta is 0.36 * -0.2 = -0.072. Returns the cost for an output layer, else
// the sum of squared deltas.
double Layer::backwardPass(const double* v, double w, bool derivativeAtTargets) {
  // The copy is taken before delta and inputDelta are written, so v may point into either of them.
  std::copy(v, v + nUnits, target_.begin());
  const double* t = target_.data();
  for (int i = 0; i < nUnits; ++i) {
    if (outputLayer == 1)
      delta[i] = derivativeAtTargets ? f1(i) * (output[i] - t[i]) * w : (output[i] - t[i]) * w;
    else
      delta[i] = f1(i) * t[i] * w;
  }
  // backprop 1 computes the error for the contextual inputs only, 2 for all inputs; with other
  // values inputDelta is left as it was. The sums use the current W, so they belong before the
  // weight update.
  if (backprop == 1 || backprop == 2) {
    const int from = backprop == 2 ? 0 : attributeWidth;
    std::fill(inputDelta.begin() + from, inputDelta.end(), 0.0);
    for (int i = 0; i < nUnits; ++i) {
      const double* wi = W.data() + static_cast<size_t>(i) * inputWidth;
      const double d = delta[i];
      for (int k = from; k < inputWidth; ++k) inputDelta[k] += wi[k] * d;
    }
  }
  if (outputLayer == 1) return f_cost(t);
  double sum = 0;
  for (int i = 0; i < nUnits; ++i) sum += delta[i] * delta[i];
  return sum;
}

// ---- gradients ----

void Layer::accumulateIndexed(const int* a) {
  checkIndices(a);
  for (int i = 0; i < nUnits; ++i) {
    double* g = dW.data() + static_cast<size_t>(i) * inputWidth;
    for (int j = 0; j < nAttributes; ++j)
      if (a[j] >= 0) g[groupOffset[j] + a[j]] += delta[i];
  }
}

void Layer::accumulateDense(int from, int to, const double* values) {
  if (from >= to) return;
  for (int i = 0; i < nUnits; ++i) {
    double* g = dW.data() + static_cast<size_t>(i) * inputWidth;
    const double d = delta[i];
    for (int k = from; k < to; ++k) g[k] += d * values[k - from];
  }
}

// A bias acts like a weight whose input is always 1, so its gradient is delta unchanged.
void Layer::accumulateBias() {
  for (int i = 0; i < nUnits; ++i) dB[i] += delta[i];
}

void Layer::gradient(const int* a) {
  accumulateBias();
  accumulateIndexed(a);
}

void Layer::gradient(const double* x) {
  accumulateBias();
  accumulateDense(0, attributeWidth, x);
}

void Layer::gradient(const int* a, const double* c) {
  accumulateBias();
  accumulateIndexed(a);
  accumulateDense(attributeWidth, inputWidth, c);
}

void Layer::gradient(const double* x, const double* c) {
  accumulateBias();
  accumulateDense(0, attributeWidth, x);
  accumulateDense(attributeWidth, inputWidth, c);
}

// Uses the input kept by the last forward pass, whichever form that took, and so needs no
// arguments. It visits every weight, where the indexed forms touch one per group.
void Layer::gradient() {
  accumulateBias();
  accumulateDense(0, inputWidth, input.data());
}

void Layer::resetGradient() {
  std::fill(dW.begin(), dW.end(), 0.0);
  std::fill(dB.begin(), dB.end(), 0.0);
}

// Replaces dW instead of adding to it and leaves dB alone. g is indexed by unit, group and
// position within the group.
void Layer::set_dW(const double* const* const* g) {
  for (int i = 0; i < nUnits; ++i)
    for (size_t j = 0; j < groupSize.size(); ++j)
      for (int k = 0; k < groupSize[j]; ++k)
        dW[static_cast<size_t>(i) * inputWidth + groupOffset[j] + k] = g[i][j][k];
}

// Unit by unit, its weights before its bias.
double Layer::sumSquaredGradient() const {
  double sum = 0;
  for (int i = 0; i < nUnits; ++i) {
    const double* g = dW.data() + static_cast<size_t>(i) * inputWidth;
    for (int k = 0; k < inputWidth; ++k) sum += g[k] * g[k];
    sum += dB[i] * dB[i];
  }
  return sum;
}

double Layer::dlength() const { return std::sqrt(sumSquaredGradient()); }

void Layer::scaleGradient(int n) {
  if (n == 0) fatal("Layer::scaleGradient: the pattern count is 0\n");
  // Both gradients are divided by n squared. The product is formed in double because an n of
  // 100000 would already overflow a 32-bit int.
  const double d = static_cast<double>(n) * n;
  for (double& g : dW) g /= d;
  for (double& g : dB) g /= d;
}

// ---- update rules ----

void Layer::plainStep(double step) {
  for (size_t k = 0; k < W.size(); ++k) W[k] -= step * dW[k];
  for (int i = 0; i < nUnits; ++i) B[i] -= step * dB[i];
}

void Layer::updateWeights(double rate) { plainStep(rate); }

void Layer::updateWeights(double rate, double factor) { plainStep(rate * factor); }

// Divides by the gradient's length, so the whole step has length rate however large the gradient
// is. A zero or NaN length leaves the weights unchanged.
void Layer::updateWeightsL1(double rate) {
  const double s = sumSquaredGradient();
  const double n = std::sqrt(s);
  if (s <= 0 || nUnits == 0) console() << "************************ COMPLEX \n";
  if (!(n > 0)) return;
  for (size_t k = 0; k < W.size(); ++k) W[k] -= rate * dW[k] / n;
  for (int i = 0; i < nUnits; ++i) B[i] -= rate * dB[i] / n;
}

void Layer::updateWeightsClipped(double rate) { clippedStep(rate, 0.0); }

void Layer::updateWeightsClippedWeighted(double rate, double decay) { clippedStep(rate, decay); }

void Layer::updateWeightsAdam(double rate) {
  const size_t weights = W.size(), total = W.size() + B.size();
  // The running means are allocated on first use or when the number of parameters changes, and the
  // step count restarts with them. Weights come first, then biases from index W.size().
  if (adamMean_.size() != total) {
    adamMean_.assign(total, 0.0);
    adamSquare_.assign(total, 0.0);
    adamSteps_ = 0;
  }
  const double beta1 = 0.9, beta2 = 0.999, tiny = 1e-8;
  ++adamSteps_;
  const double t = static_cast<double>(adamSteps_);
  // Undoes the pull towards the zero start. At step 1, m is 0.1 * g and the scale is 10, giving g
  // back; the square is restored likewise, so the first step is close to rate in size whatever the
  // gradient.
  const double meanScale = 1.0 / (1.0 - std::pow(beta1, t));
  const double squareScale = 1.0 / (1.0 - std::pow(beta2, t));
  auto step = [&](double& w, double g, size_t at) {
    double& m = adamMean_[at];
    double& v = adamSquare_[at];
    m = beta1 * m + (1.0 - beta1) * g;
    v = beta2 * v + (1.0 - beta2) * g * g;
    w -= rate * (m * meanScale) / (std::sqrt(v * squareScale) + tiny);
  };
  for (size_t k = 0; k < weights; ++k) step(W[k], dW[k], k);
  for (size_t i = 0; i < B.size(); ++i) step(B[i], dB[i], weights + i);
}

void Layer::decayWeights(double factor) {
  for (double& w : W) w -= factor * w;
}

// Gradients above 100 (signed) are reported; the step is taken all the same.
void Layer::clippedStep(double rate, double decay) {
  for (int i = 0; i < nUnits; ++i) {
    const size_t row = static_cast<size_t>(i) * inputWidth;
    for (size_t j = 0; j < groupSize.size(); ++j) {
      for (int k = 0; k < groupSize[j]; ++k) {
        const size_t at = row + groupOffset[j] + k;
        const double g = dW[at];
        // The decay term is added before clipping, so it is bounded too. Any nonzero sum moves the
        // weight by 0.1 to 1 times rate, even for a tiny gradient.
        W[at] -= rate * clipped(g + decay * W[at]);
        if (g > 100) console() << i << " " << j << " " << k << " " << g << "***********************\n";
      }
    }
    B[i] -= rate * clipped(dB[i] + decay * B[i]);
  }
}

void Layer::initWeights(int seed) {
  const int groups = nAttributes + nContextual;
  // With no input groups only biases are drawn; divide by 1 rather than 0.
  const double s = groups > 0 ? std::sqrt(static_cast<double>(groups)) : 1.0;
  // std::srand and std::rand share one state across the process, so the lock is held until the
  // last draw to keep the sequence tied to the seed.
  const auto randomLock = lockSeededRandom();
  std::srand(static_cast<unsigned>(seed));
  // The draw order, each unit's weights and then its bias, decides which value lands where;
  // changing it changes the result for a given seed. With 4 groups s is 2, so values stay within
  // -0.25 and 0.25.
  for (int i = 0; i < nUnits; ++i) {
    const size_t row = static_cast<size_t>(i) * inputWidth;
    for (int k = 0; k < inputWidth; ++k) W[row + k] = (0.5 - std::rand() / 2147483647.0) / s;
    B[i] = (0.5 - std::rand() / 2147483647.0) / s;
  }
}

// ---- diagnostics ----

void Layer::getDWcontribution(const double* x, const double* c) const {
  for (int i = 0; i < nUnits; ++i) {
    console() << "\nNumber of unit above " << i << "\n";
    console() << "Real inputs \n";
    int p = 0;
    for (int j = 0; j < nAttributes; ++j) {
      for (int k = 0; k < groupSize[j]; ++k) console() << delta[i] * x[p++] << " ";
      console() << "\n";
    }
    console() << "\noutput or contextual inputs \n";
    int q = 0;
    for (int j = nAttributes; j < nAttributes + nContextual; ++j)
      for (int k = 0; k < groupSize[j]; ++k) console() << delta[i] * c[q++] << " ";
    console() << "\n";
    console() << "Bias (also the delta) \n" << delta[i] << " ";
  }
}

void Layer::getDWcontribution() const { getDWcontribution(input.data(), input.data() + attributeWidth); }

// ---- activations ----

void Layer::squash() {
  for (int i = 0; i < nUnits; ++i) output[i] = std::tanh(net[i]);
}

void Layer::softmax() {
  if (nUnits == 0) return;
  // A single unit would always get 1 from a softmax, so it uses the logistic function instead and
  // returns before the floor is applied.
  if (nUnits == 1) {
    output[0] = 1.0 / (1.0 + std::exp(-net[0]));
    return;
  }
  constexpr double floorValue = 0.0001;
  int best = 0;
  bool overflow = false;
  double sum = 0;
  for (int i = 0; i < nUnits; ++i) {
    if (net[i] > net[best]) best = i;
    if (net[i] > 85)
      overflow = true;
    else
      sum += std::exp(net[i]);
  }
  // With any net above 85 the exponentials are not used: the largest net takes nearly everything
  // and the rest get the floor. Three units give 0.9998, 0.0001 and 0.0001; on a tie the first
  // unit wins.
  if (overflow) {
    std::fill(output.begin(), output.end(), floorValue);
    output[best] = 1.0 - (nUnits - 1) * floorValue;
  } else if (sum > 0) {
    for (int i = 0; i < nUnits; ++i) output[i] = std::exp(net[i]) / sum;
  } else {
    // Every exponential underflowed: shift by the largest net value, which
    // gives the same distribution without dividing 0 by 0.
    double shifted = 0;
    for (int i = 0; i < nUnits; ++i) shifted += std::exp(net[i] - net[best]);
    for (int i = 0; i < nUnits; ++i) output[i] = std::exp(net[i] - net[best]) / shifted;
  }
  // Keeps every output above 0 so that log_cost() never drops a term. Raised values are not
  // balanced elsewhere, so the outputs can add up to slightly more than 1.
  for (double& o : output)
    if (o < floorValue) o = floorValue;
}

void Layer_tanh::activate() {
  squash();
  if (!dropping_) return;
  const double kept = 1.0 / (1.0 - dropRate_);
  for (int i = 0; i < nUnits; ++i) {
    keep_[i] = nextUniform() < dropRate_ ? 0.0 : kept;
    squashed_[i] = output[i];
    output[i] *= keep_[i];
  }
}

double Layer_tanh::f1(int i) const {
  if (dropping_) return keep_[i] * (1.0 - squashed_[i] * squashed_[i]);
  return 1.0 - output[i] * output[i];
}

void Layer_tanh::setDropout(double rate, unsigned long long seed) {
  dropRate_ = rate;
  dropState_ = seed;
  keep_.assign(static_cast<std::size_t>(nUnits), 1.0);
  squashed_.assign(static_cast<std::size_t>(nUnits), 0.0);
  dropping_ = false;
}

// splitmix64: fixed, fast, and the same on every platform; 53 bits in [0, 1).
double Layer_tanh::nextUniform() {
  unsigned long long z = (dropState_ += 0x9E3779B97F4A7C15ULL);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
  z ^= z >> 31;
  return static_cast<double>(z >> 11) * (1.0 / 9007199254740992.0);
}

void Layer_soft::activate() { softmax(); }

// Only the derivative of an output by its own net; the effect on the other units is not included.
double Layer_soft::f1(int i) const { return output[i] - output[i] * output[i]; }

double Layer_soft::f_cost(const double* t) const {
  if (nUnits == 0) return 0;
  // log_cost() would give 0 for a target of 0 whatever the single output is, so squared error is
  // used here.
  if (nUnits == 1) return (t[0] - output[0]) * (t[0] - output[0]);
  return log_cost(t);
}

// Passing false leaves f1() out of an output layer's delta: for softmax with the logarithmic cost,
// the derivative by net is simply output minus target. When it is not the output layer, f1() still
// applies.
double Layer_soft::backward(const double* v, double w) { return backwardPass(v, w, false); }
