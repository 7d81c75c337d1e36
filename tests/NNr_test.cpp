/*
 * Exercises a network whose output layer is the identity, so its results are not confined to the
 * range of a tanh. The weights come from an NNt of the same shape, written to text and read back
 * as an NNr. The tests then look at the output values, at the text written out again and at the
 * gradients, which are compared with central differences of a matching cost.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "FiniteDifference.h"
#include "NNr.h"
#include "NNt.h"

namespace {

// An NNt weight file (NNr shares the format).
std::string weightFile(int outputLayer) {
  const int sizes[] = {3};
  NNt t(1, 2, 4, 2, sizes, 2, outputLayer, 1);
  fillLayer(*t.lower);
  fillLayer(*t.upper);
  for (double& w : t.upper->W) w *= 4;
  std::ostringstream out;
  t.write(out);
  return out.str();
}

}  // namespace

TEST(NNr, ZeroUpperWeightsGiveExactlyZero) {
  std::istringstream in(weightFile(1));
  NNr n(in);
  std::fill(n.upper->W.begin(), n.upper->W.end(), 0.0);
  std::fill(n.upper->B.begin(), n.upper->B.end(), 0.0);
  const int a[] = {2};
  const double c[] = {0.7, -0.9};
  n.forward(a, c);
  EXPECT_EQ(n.upper->output, (std::vector<double>{0.0, 0.0}));
}

TEST(NNr, OutputIsUnboundedAndFileRoundTrips) {
  const std::string file = weightFile(1);
  std::istringstream in(file);
  NNr n(in);
  const double x[] = {0, 1, 0}, c[] = {1, 1};
  n.forward(x, c);
  EXPECT_EQ(n.upper->output, n.upper->net);  // identity output layer
  const double before = n.upper->output[0], bias = n.upper->B[0];
  // A bias raised by 10 has to raise the output by 10, which a tanh unit, bounded by 1, could not
  // do.
  n.upper->B[0] = bias + 10;
  n.forward(x, c);
  EXPECT_NEAR(n.upper->output[0], before + 10, 1e-12);
  // The old bias goes back first, because the text written next is compared with the file
  // character by character.
  n.upper->B[0] = bias;
  std::ostringstream out;
  n.write(out);
  EXPECT_EQ(out.str(), file);
  std::istringstream again(file);
  n.read(again);
}

// Squared error at targets (outputLayer 1) and a given output error
// (outputLayer 0): dW/dB and the contextual input error match central differences.
TEST(NNr, GradientsMatchFiniteDifferences) {
  for (int outputLayer : {1, 0}) {
    std::istringstream in(weightFile(outputLayer));
    NNr n(in);
    const int a[] = {1};
    std::vector<double> c = {0.4, -0.3};
    const double v[] = {2.5, -1.5};
    auto cost = [&] {
      n.forward(a, c.data());
      double s = 0;
      for (int i = 0; i < 2; ++i) {
        const double o = n.upper->output[i];
        // The derivative by o is o - v[i] in the first form and v[i] in the second, which is the
        // error backward starts from in each mode.
        s += outputLayer == 1 ? 0.5 * (o - v[i]) * (o - v[i]) : v[i] * o;
      }
      return s;
    };
    n.resetGradient();
    n.forward(a, c.data());
    n.backward(v, 1);
    n.gradient(a, c.data(), nullptr);
    const std::vector<double> inputDelta = n.inputDelta;
    const std::string label = "NNr outputLayer " + std::to_string(outputLayer);
    expectLayerGradients({n.upper.get(), n.lower.get()}, cost, label);
    // The attribute group of width 3 fills places 0 to 2 of the input error, so contextual input k
    // sits at 3 + k.
    for (int k = 0; k < 2; ++k) expectNear(inputDelta[3 + k], centralDifference(c[k], cost), label + " contextual");
  }
}
