#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "FiniteDifference.h"
#include "NN.h"

namespace {

// Two softmax outputs over three hidden units; the input is one attribute
// group of width 2 and two contextual inputs.
std::string nnFile(int lowerBackprop) {
  std::ostringstream f;
  f << "2 3 1 2 2 1 " << lowerBackprop << "\n"
    << "2\n0\n3\n1 1 1 \n0.5 -0.4 0.3 0.1\n-0.2 0.6 -0.7 0.05\n"
    << "3\n1\n2\n2 1 1 \n0.3 -0.1 0.2 0.4 -0.2\n-0.5 0.25 0.1 -0.3 0.15\n0.2 0.35 -0.45 0.05 0.1\n";
  return f.str();
}

std::vector<double> numbers(const std::string& s) {
  std::istringstream in(s);
  std::vector<double> v;
  for (double x; in >> x;) v.push_back(x);
  return v;
}

}  // namespace

TEST(NN, FileReadAndWrittenBackReproducesItsNumbers) {
  std::istringstream in(nnFile(1));
  NN n(in);
  EXPECT_EQ(n.attributeSizes, std::vector<int>{2});
  EXPECT_EQ(n.attributeWidth, 2);
  EXPECT_EQ(n.inputDelta.size(), 4u);
  EXPECT_EQ(n.upper->backprop, 2);
  EXPECT_EQ(n.lower->backprop, 1);
  std::ostringstream out;
  n.write(out);
  EXPECT_EQ(numbers(out.str()), numbers(nnFile(1)));
  std::istringstream again(out.str());
  n.read(again);
  std::ostringstream out2;
  n.write(out2);
  EXPECT_EQ(out2.str(), out.str());
}

TEST(NN, SetInputTwoFillsTheWholeInputDelta) {
  std::istringstream in(nnFile(1));
  NN n(in);
  const double x[] = {0.3, -0.6}, c[] = {0.2, 0.9}, t[] = {1, 0};
  n.forward(x, c);
  n.backward(t, 1);
  EXPECT_EQ(n.inputDelta[0], 0.0);  // lowerBackprop 1: attribute part untouched
  EXPECT_EQ(n.inputDelta[1], 0.0);
  EXPECT_EQ(n.inputDelta[2], n.lower->inputDelta[2]);  // contextual error at attributeWidth
  EXPECT_NE(n.inputDelta[2], 0.0);
  n.set_input(2);
  EXPECT_EQ(n.lower->backprop, 2);
  n.backward(t, 1);
  EXPECT_EQ(n.inputDelta, n.lower->inputDelta);
  for (double d : n.inputDelta) EXPECT_NE(d, 0.0);
}

// Cross-entropy through the softmax: dW/dB and the input error match central
// differences of -sum t log(output) (targets summing to 1, outputs above the floor).
TEST(NN, GradientsMatchFiniteDifferences) {
  std::istringstream in(nnFile(2));
  NN n(in);
  std::vector<double> x = {0.3, -0.6}, c = {0.2, 0.9};
  const double t[] = {0, 1};
  auto cost = [&] {
    n.forward(x.data(), c.data());
    return -std::log(n.upper->output[1]);
  };
  n.resetGradient();
  n.forward(x.data(), c.data());
  EXPECT_DOUBLE_EQ(n.backward(t, 1), cost());
  n.gradient(x.data(), c.data(), nullptr);
  const std::vector<double> inputDelta = n.inputDelta;
  expectLayerGradients({n.upper.get(), n.lower.get()}, cost, "NN");
  for (int k = 0; k < 2; ++k) expectNear(inputDelta[k], centralDifference(x[k], cost), "attribute");
  for (int k = 0; k < 2; ++k) expectNear(inputDelta[2 + k], centralDifference(c[k], cost), "contextual");
}
