/*
 * Attributes one output of a two-layer network to its inputs by integrating the output's gradient
 * along a straight line from a baseline input to the actual one. The constructor prepares
 * quadrature rules on [0, 1] with doubling panel counts and sizes the scratch vectors; split()
 * evaluates both end points, leaves the input difference in difference_, and calls integrate()
 * with finer rules until the gap is small enough or the rules run out. The scratch vectors are
 * members that calls overwrite, so one object cannot serve two threads at once, and the networks
 * passed later must have the shape of the one given at construction.
 */
#include "OutputSplitter.h"

#include <algorithm>
#include <cmath>

#include "General.h"

namespace {

// Gauss-Legendre nodes and weights on [-1, 1], by Newton's method on the
// Legendre polynomial from the usual starting guesses.
void gaussLegendre(int n, std::vector<double>& x, std::vector<double>& w) {
  const double pi = std::acos(-1.0);
  x.assign(static_cast<std::size_t>(n), 0.0);
  w.assign(static_cast<std::size_t>(n), 0.0);
  // The nodes are symmetric about 0, so only half are solved for and line pairs below mirror them;
  // for n = 8, i runs from 0 to 3.
  for (int i = 0; i < (n + 1) / 2; ++i) {
    double z = std::cos(pi * (i + 0.75) / (n + 0.5));
    double derivative = 0.0;
    for (int iteration = 0; iteration < 100; ++iteration) {
      double p0 = 1.0, p1 = 0.0;
      // Three-term recurrence: after the loop p0 is the polynomial of degree n at z and p1 the one
      // of degree n - 1, which the derivative formula needs.
      for (int k = 1; k <= n; ++k) {
        const double p2 = p1;
        p1 = p0;
        p0 = ((2.0 * k - 1.0) * z * p1 - (k - 1.0) * p2) / k;
      }
      derivative = n * (z * p0 - p1) / (z * z - 1.0);
      const double step = p0 / derivative;
      z -= step;
      if (std::fabs(step) < 1e-16) break;
    }
    // The starting guesses run from the largest root downwards, so storing -z at the front leaves
    // x in ascending order.
    x[i] = -z;
    x[n - 1 - i] = z;
    w[i] = w[n - 1 - i] = 2.0 / ((1.0 - z * z) * derivative * derivative);
  }
}

}  // namespace

double OutputSplit::gap() const {
  double terms = 0.0;
  for (double a : attributes) terms += a;
  for (double r : roots) terms += r;
  return output - baseline - terms;
}

OutputSplitter::OutputSplitter(const NNt& onn, int panels, double tolerance)
    : panels_(panels), tolerance_(tolerance) {
  if (panels < 1 || panels > kMaxPanels) fatal("OutputSplitter: 1 to " + std::to_string(kMaxPanels) + " panels\n");
  std::vector<double> x, w;
  gaussLegendre(kNodesPerPanel, x, w);
  // One rule per level, so integrate() can index by level. The default of 32 panels gives six
  // rules (32, 64, up to 1024); a negative tolerance keeps just the first, as no refinement will
  // be asked for.
  for (int count = panels; count <= kMaxPanels; count *= 2) {
    std::vector<double> nodes, weights;
    for (int p = 0; p < count; ++p)
      for (int i = 0; i < kNodesPerPanel; ++i) {
        // Maps a node from [-1, 1] into panel p, which covers p/count to (p + 1)/count. The
        // weights on [-1, 1] add up to 2, so the factor 0.5/count makes those of the whole rule
        // add up to 1.
        nodes.push_back((p + 0.5 * (x[i] + 1.0)) / count);
        weights.push_back(0.5 * w[i] / count);
      }
    nodes_.push_back(std::move(nodes));
    weights_.push_back(std::move(weights));
    if (tolerance < 0) break;
  }
  const auto width = static_cast<std::size_t>(onn.lower->inputWidth);
  point_.assign(width, 0.0);
  integral_.assign(width, 0.0);
  difference_.assign(width, 0.0);
  for (std::vector<double>* v : {&hidden_, &start_, &slope_, &unitIntegral_})
    v->assign(static_cast<std::size_t>(onn.nHidden), 0.0);
}

// Writes to hidden_ alone among the scratch vectors, which is why split() can pass difference_ and
// point_ as the input.
double OutputSplitter::outputAt(const NNt& onn, const double* input, int output) {
  const Layer& lower = *onn.lower;
  const Layer& upper = *onn.upper;
  const int H = lower.nUnits, width = lower.inputWidth;
  const double* outputWeights = upper.W.data() + static_cast<std::size_t>(output) * H;
  double net = upper.B[output];
  for (int k = 0; k < H; ++k) {
    double z = lower.B[k];
    for (int i = 0; i < width; ++i) z += lower.W[static_cast<std::size_t>(k) * width + i] * input[i];
    hidden_[k] = std::tanh(z);
    net += outputWeights[k] * hidden_[k];
  }
  return linearOutput(onn) ? net : std::tanh(net);
}

bool OutputSplitter::linearOutput(const NNt& onn) {
  return dynamic_cast<const Layer_tanh*>(onn.upper.get()) == nullptr;
}

void OutputSplitter::split(const NNt& onn, const double* attributes, const double* baselineAttributes,
                           const double* rootStates, int numRoots, OutputSplit& out, int output) {
  if (output < 0 || output >= onn.nOutputs)
    fatal("OutputSplitter: output " + std::to_string(output) + " of a network of " + std::to_string(onn.nOutputs) +
          "\n");
  const int A = onn.lower->attributeWidth, width = onn.lower->inputWidth, n = width - A;
  // The molecule's input x; the baseline x' is (baselineAttributes, zero descriptor).
  std::vector<double>& difference = difference_;
  // For now this holds the full input x, not a difference, so that outputAt() can read it. The
  // baseline attributes are subtracted only after that call; the descriptor part needs no
  // subtraction because its baseline is zero.
  std::copy(attributes, attributes + A, difference.begin());
  std::fill(difference.begin() + A, difference.end(), 0.0);
  for (int r = 0; r < numRoots; ++r)
    for (int j = 0; j < n; ++j) difference[A + j] += rootStates[static_cast<std::size_t>(r) * n + j];
  out.output = outputAt(onn, difference.data(), output);
  std::copy(baselineAttributes, baselineAttributes + A, point_.begin());
  std::fill(point_.begin() + A, point_.end(), 0.0);
  out.baseline = outputAt(onn, point_.data(), output);
  for (int i = 0; i < A; ++i) difference[i] -= baselineAttributes[i];

  // Each level recomputes all terms from scratch. If no level meets the tolerance, the result of
  // the finest one stays in out, so a caller who cares must look at gap() itself.
  for (std::size_t level = 0; level < nodes_.size(); ++level) {
    integrate(onn, baselineAttributes, numRoots, rootStates, level, output, out);
    if (std::fabs(out.gap()) <= tolerance_ * std::max(1.0, std::fabs(out.output - out.baseline))) break;
  }
}

void OutputSplitter::integrate(const NNt& onn, const double* baselineAttributes, int numRoots,
                               const double* rootStates, std::size_t level, int output, OutputSplit& out) {
  const int A = onn.lower->attributeWidth, width = onn.lower->inputWidth, n = width - A;
  const std::vector<double>& difference = difference_;
  const std::vector<double>& nodes = nodes_[level];
  const std::vector<double>& weights = weights_[level];
  // Along the path the hidden units' sums are affine in the position t:
  // z_k(t) = start_k + t * slope_k. The gradient at t is sum_k c_k(t) W[k][.],
  // so the weights c_k are integrated first and the rows multiplied once.
  const Layer& lower = *onn.lower;
  const Layer& upper = *onn.upper;
  const int H = lower.nUnits;
  const bool linear = linearOutput(onn);
  const double* outputWeights = upper.W.data() + static_cast<std::size_t>(output) * H;
  for (int k = 0; k < H; ++k) {
    const double* row = lower.W.data() + static_cast<std::size_t>(k) * width;
    double start = lower.B[k], slope = 0.0;
    // Only the attributes enter the start value, since the baseline descriptor is zero; the slope
    // runs over the full width.
    for (int i = 0; i < A; ++i) start += row[i] * baselineAttributes[i];
    for (int i = 0; i < width; ++i) slope += row[i] * difference[i];
    start_[k] = start;
    slope_[k] = slope;
    unitIntegral_[k] = 0.0;
  }
  for (std::size_t q = 0; q < nodes.size(); ++q) {
    double net = upper.B[output];
    for (int k = 0; k < H; ++k) {
      hidden_[k] = std::tanh(start_[k] + nodes[q] * slope_[k]);
      net += outputWeights[k] * hidden_[k];
    }
    const double y = linear ? net : std::tanh(net);
    // Chain rule through the output unit: the derivative of tanh is 1 - y * y, and an identity
    // unit contributes a factor of 1.
    const double outer = linear ? weights[q] : weights[q] * (1.0 - y * y);
    for (int k = 0; k < H; ++k) unitIntegral_[k] += outer * outputWeights[k] * (1.0 - hidden_[k] * hidden_[k]);
  }
  std::fill(integral_.begin(), integral_.end(), 0.0);
  for (int k = 0; k < H; ++k) {
    const double* row = lower.W.data() + static_cast<std::size_t>(k) * width;
    for (int i = 0; i < width; ++i) integral_[i] += unitIntegral_[k] * row[i];
  }
  out.attributes.resize(static_cast<std::size_t>(A));
  for (int i = 0; i < A; ++i) out.attributes[i] = difference[i] * integral_[i];
  out.roots.assign(static_cast<std::size_t>(numRoots), 0.0);
  for (int r = 0; r < numRoots; ++r) {
    const double* s = rootStates + static_cast<std::size_t>(r) * n;
    double term = 0.0;
    // Uses the same integral for each root, so the root terms add up to the descriptor's total
    // because difference_ holds the sum of the root states.
    for (int j = 0; j < n; ++j) term += s[j] * integral_[A + j];
    out.roots[r] = term;
  }
}
