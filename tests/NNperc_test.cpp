/*
 * Checks a network with a single softmax layer on a small weight file held in memory. Each test
 * builds its network from that text: one writes it back, one follows a training step from forward
 * through backward to gradient, and one feeds damaged text to read. The order of the training step
 * matters, since backward works from the outputs that forward stored and gradient from the deltas
 * that backward left.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "General.h"
#include "NNperc.h"
#include "testSupport.h"

namespace {

// Three softmax outputs over a one-hot group of width 2 and one contextual
// input; nHidden (7) is kept but unused.
const char* const percFile =
    "3 7 1 1 2 1 2\n"
    "3\n1\n1\n2 1 \n"
    "0.5 -0.25 0.125 0.1\n"
    "-0.3 0.7 0.2 -0.05\n"
    "0.15 0.05 -0.6 0.3\n";

std::string text(const NNperc& n) {
  std::ostringstream out;
  n.write(out);
  return out.str();
}

std::vector<double> numbers(const std::string& s) {
  std::istringstream in(s);
  std::vector<double> v;
  for (double x; in >> x;) v.push_back(x);
  return v;
}

using testSupport::fatalMessage;

}  // namespace

TEST(NNperc, FileReadAndWrittenBackReproducesItsNumbers) {
  std::istringstream in(percFile);
  NNperc n(in);
  EXPECT_EQ(n.nHidden, 7);
  EXPECT_EQ(n.attributeSizes, std::vector<int>{2});
  EXPECT_EQ(n.contextualSizes, std::vector<int>{1});
  EXPECT_EQ(n.inputDelta.size(), 3u);
  EXPECT_EQ(n.upper->outputLayer, 1);
  EXPECT_EQ(n.upper->backprop, 2);
  EXPECT_EQ(numbers(text(n)), numbers(percFile));
  std::istringstream again(text(n));
  n.read(again);
  EXPECT_EQ(text(n), "3 7 1 1 2 1 2\n3\n1\n1\n2 1 \n0.5 -0.25 0.125 0.1\n-0.3 0.7 0.2 -0.05\n0.15 0.05 -0.6 0.3\n");
}

TEST(NNperc, SoftmaxPassAndCrossEntropyDelta) {
  std::istringstream in(percFile);
  NNperc n(in);
  const int a[] = {1};
  const double c[] = {0.5}, t[] = {0, 1, 0};
  n.forward(a, c);
  double sum = 0;
  for (double o : n.upper->output) sum += o;
  EXPECT_NEAR(sum, 1, 1e-15);
  const double e = n.backward(t, 1);
  EXPECT_DOUBLE_EQ(e, -std::log(n.upper->output[1]));
  // With cross-entropy the softmax derivative cancels, so the delta is plainly output minus
  // target.
  for (int i = 0; i < 3; ++i) EXPECT_DOUBLE_EQ(n.upper->delta[i], n.upper->output[i] - t[i]);
  // lowerBackprop 2: the whole input error is the network's.
  EXPECT_EQ(n.inputDelta, n.upper->inputDelta);
  n.gradient(a, c, nullptr);
  // Index 1 stands for an input of 1 in column 1 and 0 in column 0, so unit 0 has its own delta in
  // dW[1] and exactly 0 in dW[0].
  EXPECT_EQ(n.upper->dW[1], n.upper->delta[0]);
  EXPECT_EQ(n.upper->dW[0], 0.0);
  n.set_input(1);
  EXPECT_EQ(n.upper->backprop, 1);
  EXPECT_EQ(n.lowerBackprop, 1);
}

TEST(NNperc, ReadRefusesAnotherShapeOrTruncatedFile) {
  std::istringstream in(percFile);
  NNperc n(in);
  const std::string before = text(n);
  const std::string file = percFile;
  struct Case { std::string text, message; };
  // Cutting the last 5 characters, a space, 0.3 and the line end, removes the bias of unit 2 and
  // leaves its weights complete.
  for (const Case& c : {Case{"4" + file.substr(1), "the file has 4 outputs, the network has 3"},
                        Case{file.substr(0, file.size() - 5), "file ends where the bias of unit 2 was expected"},
                        Case{"3 7 1 1 2 1 2\n2\n1\n1\n2 1 \n", "layer units 2, the header says 3"}}) {
    std::istringstream bad(c.text);
    const std::string msg = fatalMessage([&] { n.read(bad, "perc"); });
    EXPECT_NE(msg.find(c.message), std::string::npos) << msg;
    // A refused read has to leave the old weights in place, not a mixture of both.
    EXPECT_EQ(text(n), before);
  }
}
