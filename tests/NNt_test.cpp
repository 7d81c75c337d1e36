#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "FiniteDifference.h"
#include "General.h"
#include "NNt.h"
#include "testSupport.h"

namespace {

void fillWeights(NNt& n) {
  fillLayer(*n.lower);
  fillLayer(*n.upper);
}

std::string text(const NNt& n) {
  std::ostringstream out;
  n.write(out);
  return out.str();
}

using testSupport::fatalMessage;

std::vector<double> numbers(const std::string& s) {
  std::istringstream in(s);
  std::vector<double> v;
  for (double x; in >> x;) v.push_back(x);
  return v;
}

// A file that cannot be opened gives an empty string rather than an error, so the caller has to
// check for that.
std::string readFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Dense passes one double per attribute column; OneHot passes one index per group, standing for a
// 1 in that column and 0 in the others.
enum class Input { Dense, OneHot };

struct GradCase {
  int outputLayer;
  Input form;
  int lowerBackprop;
};

}  // namespace

// Accumulated dW/dB and the input error against central differences of the
// cost: 1/2 sum (output - target)^2 at targets, sum error*output otherwise.
TEST(NNt, GradientsMatchFiniteDifferences) {
  // The widths add up to 5 attribute columns, with an empty group in the middle. The indices 2,
  // -1, 1 used below mean column 2, no column for the empty group, and column 3 + 0 + 1 = 4.
  // Contextual inputs follow from place 5 on.
  const int sizes[] = {3, 0, 2};
  for (const GradCase& gc : {GradCase{1, Input::Dense, 2}, GradCase{0, Input::Dense, 2},
                             GradCase{1, Input::OneHot, 1}, GradCase{0, Input::OneHot, 1}}) {
    NNt n(3, 4, 5, 2, sizes, 2, gc.outputLayer, gc.lowerBackprop);
    fillWeights(n);
    const int index[] = {2, -1, 1};
    const double dense[] = {0.3, -0.8, 0.5, 0.9, -0.4};
    std::vector<double> c = {0.6, -0.2, 0.1, 0.7};
    const double v[] = {0.25, -0.5};  // targets, or the error at the outputs
    std::vector<double> x(dense, dense + 5);

    auto run = [&] {
      if (gc.form == Input::Dense)
        n.forward(x.data(), c.data());
      else
        n.forward(index, c.data());
    };
    auto cost = [&] {
      run();
      double s = 0;
      for (int i = 0; i < 2; ++i)
        s += gc.outputLayer == 1 ? 0.5 * (n.upper->output[i] - v[i]) * (n.upper->output[i] - v[i])
                                 : v[i] * n.upper->output[i];
      return s;
    };
    n.resetGradient();
    run();
    n.backward(v, 1);
    if (gc.form == Input::Dense)
      n.gradient(x.data(), c.data(), nullptr);
    else
      n.gradient(index, c.data(), nullptr);
    // Taken as a copy before the numerical part, which runs the network again many times with
    // shifted values.
    const std::vector<double> inputDelta = n.inputDelta;

    const std::string label = "outputLayer " + std::to_string(gc.outputLayer) + " form " +
                              std::to_string(static_cast<int>(gc.form));
    expectLayerGradients({n.upper.get(), n.lower.get()}, cost, label);
    auto near = [&](double analytic, double num, const std::string& what) { expectNear(analytic, num, label + " " + what); };
    auto numeric = [&](double& p) { return centralDifference(p, cost); };
    for (int k = 0; k < 4; ++k) near(inputDelta[5 + k], numeric(c[k]), "contextual " + std::to_string(k));
    for (int k = 0; k < 5; ++k) {
      // The attribute error can be compared only when lowerBackprop is 2. The OneHot cases use 1,
      // and their cost never reads x, so a difference over x would tell nothing.
      if (gc.lowerBackprop == 2)
        near(inputDelta[k], numeric(x[k]), "attribute " + std::to_string(k));
      else
        EXPECT_EQ(inputDelta[k], 0.0);  // starts at 0, untouched with lowerBackprop 1
    }
  }
}

TEST(NNt, IndexGradientReadsNoContextualInputs) {
  const int sizes[] = {3};
  NNt n(1, 2, 2, 1, sizes, 2, 1, 1);
  fillWeights(n);
  const int a[] = {1};
  const double t[] = {0.3};
  n.forward(a);
  n.backward(t, 1);
  n.gradient(a, nullptr);
  for (int i = 0; i < 2; ++i) {
    // Each unit's row has 5 weights: 3 for the group, then 2 contextual. With no contextual array
    // given, columns 3 and 4 stay at 0, while column 1, the chosen index, receives the unit's
    // delta.
    EXPECT_EQ(n.lower->dW[i * 5 + 3], 0.0);
    EXPECT_EQ(n.lower->dW[i * 5 + 4], 0.0);
    EXPECT_NE(n.lower->dW[i * 5 + 1], 0.0);
  }
}

TEST(NNt, BackwardAnswersCostAtTargets) {
  NNt n(0, 1, 1, 1, nullptr, 2, 1, 1);
  // All weights are 0 in a new network, so the bias alone sets the output: tanh(atanh(0.5)) = 0.5.
  n.upper->B[0] = std::atanh(0.5);
  const double c[] = {0}, t[] = {0.2};
  // The cast picks the overload for doubles; a bare nullptr would fit the index form equally well.
  n.forward(static_cast<const double*>(nullptr), c);
  EXPECT_NEAR(n.upper->output[0], 0.5, 1e-15);
  // The answer is the full square, (0.5 - 0.2)^2 = 0.09, without the factor 1/2 used in the cost
  // of the gradient test.
  EXPECT_NEAR(n.backward(t, 1), 0.09, 1e-15);
}

TEST(NNt, WeightFileLayout) {
  // The header holds outputs, hidden units, attribute groups, contextual inputs, reserved,
  // outputLayer and lowerBackprop. The output layer's block comes before the hidden layer's, and
  // each unit's row ends with its bias, hence 3 numbers per row in the first block and 4 in the
  // second.
  NNt n(0, 3, 2, 1, nullptr, 2, 1, 1);
  EXPECT_EQ(text(n),
            "1 2 0 3 2 1 1\n"
            "1\n0\n2\n1 1 \n0 0 0\n"
            "2\n0\n3\n1 1 1 \n0 0 0 0\n0 0 0 0\n");
}

TEST(NNt, SameSeedSameWeights) {
  const int sizes[] = {4};
  NNt a(1, 3, 3, 2, sizes, 2, 0, 1), b(1, 3, 3, 2, sizes, 2, 0, 1);
  a.initWeights(11);
  b.initWeights(11);
  EXPECT_EQ(text(a), text(b));
  // Both layers reseed: their first weights are the same draw, scaled by the
  // square root of each layer's group count (4 and 3).
  EXPECT_NEAR(a.lower->W[0] * 2, a.upper->W[0] * std::sqrt(3.0), 1e-15);
}

// The initial weights of the model's two networks, seed 5, as recorded.
TEST(NNt, InitialWeightsMatchRecordedFiles) {
  for (const char* name : {"MNN", "ONN"}) {
    const std::string expected = readFile(std::string(TARNEL_TEST_DATA) + "/nn/" + name);
    ASSERT_FALSE(expected.empty()) << name;
    std::istringstream in(expected);
    const NNt shape(in, name);
    NNt n(shape.nAttributes, shape.nContextual, shape.nHidden, shape.nOutputs, shape.attributeSizes.data(),
          shape.reserved, shape.outputLayer, shape.lowerBackprop);
    n.initWeights(5);
    const std::vector<double> got = numbers(text(n)), want = numbers(expected);
    ASSERT_EQ(got.size(), want.size()) << name;
    // The tolerance is relative, so a recorded 0 has to be met exactly.
    for (size_t k = 0; k < got.size(); ++k)
      EXPECT_LE(std::fabs(got[k] - want[k]), 1e-12 * std::fabs(want[k])) << name << " value " << k;
  }
}

TEST(NNt, WriteReadReproducesOutputs) {
  const int sizes[] = {3, 2};
  NNt a(2, 3, 4, 2, sizes, 2, 1, 1);
  a.initWeights(3);
  std::istringstream in(text(a));
  NNt b(2, 3, 4, 2, sizes, 2, 1, 1);
  // Both ways of loading are covered: b reads into an existing network of the same shape, c takes
  // its shape from the file.
  b.read(in);
  std::istringstream again(text(a));
  const NNt c(again);
  const double x[] = {0.1, 0.9, -0.3, 0.4, 0.2}, ctx[] = {0.5, -0.6, 0.7};
  a.forward(x, ctx);
  b.forward(x, ctx);
  for (int i = 0; i < 2; ++i) EXPECT_NEAR(b.upper->output[i], a.upper->output[i], 1e-15);
  EXPECT_EQ(text(b), text(a));
  EXPECT_EQ(text(c), text(a));
  EXPECT_EQ(b.upper->outputLayer, 1);
  EXPECT_EQ(b.upper->backprop, 2);
  EXPECT_EQ(b.lower->backprop, 1);
}

// Each bad file changes one field of a valid one. All are refused with a
// message naming the difference, and the network computes as before.
TEST(NNt, ReadRefusesForeignOrTruncatedFiles) {
  NNt n(0, 3, 2, 1, nullptr, 2, 1, 1);
  n.initWeights(4);
  const std::string valid = text(n);
  const std::vector<std::string> lines = [&] {
    std::vector<std::string> v;
    std::istringstream in(valid);
    for (std::string l; std::getline(in, l);) v.push_back(l);
    return v;
  }();
  auto with = [&](size_t line, const std::string& replacement) {
    std::string s;
    for (size_t i = 0; i < lines.size(); ++i) s += (i == line ? replacement : lines[i]) + "\n";
    return s;
  };
  struct Case { std::string file, message; };
  const std::vector<Case> cases = {
      {with(0, "1 3 0 3 2 1 1"), "the file has 3 hidden units, the network has 2"},
      {with(0, "1 2 1 3 2 1 1"), "the file has 1 attribute groups, the network has 0"},
      {with(0, "1 2 0 3 2 1 5"), "lowerBackprop 5"},
      {with(1, "2"), "output layer units 2, the header says 1"},
      {with(9, "1 2 1 "), "hidden layer: group 1 has width 2 in the block, 1"},
      {valid.substr(0, valid.rfind(' ')), "file ends where the bias of unit 1 was expected"},
      {with(5, lines[5].substr(0, lines[5].find(' ')) + " abc 0.1"), "found \"abc\""},
      {"", "file ends where the number of outputs was expected"},
  };
  const double c[] = {0.2, -0.4, 0.9};
  n.forward(static_cast<const double*>(nullptr), c);
  const std::vector<double> before = n.upper->output;
  for (const Case& k : cases) {
    std::istringstream in(k.file);
    const std::string msg = fatalMessage([&] { n.read(in, "ONN7"); });
    EXPECT_NE(msg.find(k.message), std::string::npos) << msg;
    // A result of 0 means the message begins with this text, so the name given to read appears up
    // front.
    EXPECT_EQ(msg.rfind("weight file ONN7", 0), 0u) << msg;
    EXPECT_EQ(text(n), valid);
    n.forward(static_cast<const double*>(nullptr), c);
    EXPECT_EQ(n.upper->output, before);
  }
}

TEST(NNt, RefusesSizesBeyondLimits) {
  const int negative[] = {-2};
  EXPECT_NE(fatalMessage([] { NNt(0, 1, 1025, 1, nullptr, 2, 1, 1); }).find("1025 hidden units"), std::string::npos);
  EXPECT_NE(fatalMessage([] { NNt(0, 1, 2, 1025, nullptr, 2, 1, 1); }).find("1025 outputs"), std::string::npos);
  EXPECT_NE(fatalMessage([] { NNt(0, -1, 2, 1, nullptr, 2, 1, 1); }).find("negative"), std::string::npos);
  EXPECT_NE(fatalMessage([&] { NNt(1, 1, 2, 1, negative, 2, 1, 1); }).find("negative width"), std::string::npos);
  EXPECT_NE(fatalMessage([] { NNt(0, 1, 2, 1, nullptr, 2, 1, 3); }).find("lowerBackprop 3"), std::string::npos);
}

TEST(NNt, UpdateRulesApplyToBothLayers) {
  NNt n(0, 2, 2, 1, nullptr, 2, 1, 1);
  for (Layer* l : {n.lower.get(), n.upper.get()}) {
    std::fill(l->dW.begin(), l->dW.end(), 0.5);
    std::fill(l->dB.begin(), l->dB.end(), 0.5);
  }
  // From weights of 0, a rate of 0.1 and a gradient of 0.5 give -0.05. Clipping does not alter a
  // gradient of this size, and the gradient is kept, so the plain update that follows reaches
  // -0.1.
  n.updateWeightsClipped(0.1);
  EXPECT_EQ(n.lower->W, std::vector<double>(4, -0.05));
  EXPECT_EQ(n.upper->B, std::vector<double>(1, -0.05));
  n.updateWeights(0.1);
  EXPECT_NEAR(n.upper->W[0], -0.1, 1e-15);
  // An argument of 2 takes 0.5 to 0.125, a factor of 1/4 and not 1/2.
  n.scaleGradient(2);
  EXPECT_EQ(n.lower->dB, std::vector<double>(2, 0.125));
  n.resetGradient();
  EXPECT_EQ(n.upper->dW, std::vector<double>(2, 0.0));
}

// Hidden dropout: the draws follow the seed alone, a dropped unit gives 0 and
// a kept one tanh / (1 - rate), the gradients follow the pass's mask, and with
// dropping off the network is the plain one.
TEST(NNt, HiddenDropoutFollowsItsSeedAndItsMask) {
  const int sizes[] = {3, 0, 2};
  const double x[] = {0.3, -0.8, 0.5, 0.9, -0.4};
  const double c[] = {0.6, -0.2, 0.1, 0.7};
  auto network = [&] {
    auto n = std::make_unique<NNt>(3, 4, 5, 2, sizes, 2, 0, 2);
    fillWeights(*n);
    return n;
  };
  auto hiddenOutputs = [&](NNt& n, int passes) {
    std::vector<double> out;
    for (int p = 0; p < passes; ++p) {
      n.forward(x, c);
      out.insert(out.end(), n.lower->output.begin(), n.lower->output.end());
    }
    return out;
  };
  auto plain = network();
  const std::vector<double> tanhs = hiddenOutputs(*plain, 1);

  auto a = network(), b = network(), other = network();
  a->setHiddenDropout(0.4, 11);
  b->setHiddenDropout(0.4, 11);
  other->setHiddenDropout(0.4, 12);
  for (NNt* n : {a.get(), b.get(), other.get()}) n->dropHidden(true);
  const std::vector<double> drawn = hiddenOutputs(*a, 20);
  EXPECT_EQ(drawn, hiddenOutputs(*b, 20));
  EXPECT_NE(drawn, hiddenOutputs(*other, 20));
  int dropped = 0;
  for (std::size_t k = 0; k < drawn.size(); ++k) {
    const double t = tanhs[k % tanhs.size()];
    if (drawn[k] == 0.0)
      ++dropped;
    else
      EXPECT_NEAR(drawn[k], t / 0.6, 1e-15) << k;
  }
  EXPECT_GT(dropped, 20);  // 40 % of 100 draws
  EXPECT_LT(dropped, 60);

  // Reseeding before each pass repeats one mask, so the cost is a function of
  // the weights and the accumulated gradients can be checked against it.
  const double error[] = {0.25, -0.5};
  auto cost = [&] {
    a->setHiddenDropout(0.4, 11);
    a->dropHidden(true);
    a->forward(x, c);
    return error[0] * a->upper->output[0] + error[1] * a->upper->output[1];
  };
  cost();
  a->resetGradient();
  a->backwardFromOutputError(error);
  a->gradient(x, c, nullptr);
  expectLayerGradients({a->upper.get(), a->lower.get()}, cost, "dropout");

  a->dropHidden(false);
  EXPECT_EQ(hiddenOutputs(*a, 1), tanhs);
}
