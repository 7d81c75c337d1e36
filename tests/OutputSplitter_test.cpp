// The integrated-gradient split of the output network: terms add up to the
// output change, match an independent slow integral of numerical derivatives,
// and give alike roots alike terms and a zero state no term.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "OutputSplitter.h"

namespace {

// An output network as the model builds it: `attributes` logP inputs (0 or 1),
// then a descriptor of n values, a tanh or identity output; weights seeded,
// then stretched so the hidden units reach their curved range.
std::unique_ptr<NNt> outputNetwork(int attributes, int n, int hidden, int seed, double stretch,
                                   bool linear = false, int outputs = 1) {
  const int logPGroup[1] = {1};
  auto onn = std::make_unique<NNt>(attributes, n, hidden, outputs, attributes > 0 ? logPGroup : nullptr, 2, 1, 1);
  if (linear) onn->useLinearOutput();
  onn->initWeights(seed);
  for (Layer* layer : {onn->lower.get(), onn->upper.get()})
    for (double& w : layer->W) w *= stretch;
  return onn;
}

double networkOutput(NNt& onn, const std::vector<double>& input, int attributes) {
  onn.forward(input.data(), input.data() + attributes);
  return onn.upper->output[0];
}

// Per flat input: (x - x') times the midpoint-rule integral of central differences
// of the network's own forward pass along the path.
std::vector<double> slowIntegratedGradients(NNt& onn, const std::vector<double>& x,
                                            const std::vector<double>& baseline, int attributes) {
  const int steps = 4000;
  const double h = 1e-5;
  std::vector<double> terms(x.size(), 0.0);
  for (int s = 0; s < steps; ++s) {
    const double alpha = (s + 0.5) / steps;
    std::vector<double> point(x.size());
    for (std::size_t i = 0; i < x.size(); ++i) point[i] = baseline[i] + alpha * (x[i] - baseline[i]);
    for (std::size_t i = 0; i < x.size(); ++i) {
      std::vector<double> up = point, down = point;
      up[i] += h;
      down[i] -= h;
      const double derivative =
          (networkOutput(onn, up, attributes) - networkOutput(onn, down, attributes)) / (2 * h);
      terms[i] += (x[i] - baseline[i]) * derivative / steps;
    }
  }
  return terms;
}

std::vector<double> randomStates(int roots, int n, unsigned seed) {
  std::vector<double> states(static_cast<std::size_t>(roots) * n);
  for (double& s : states) {
    seed = seed * 1103515245u + 12345u;
    s = static_cast<double>((seed >> 8) % 20001) / 10000.0 - 1.0;  // in [-1, 1], as tanh outputs
  }
  return states;
}

struct Case {
  int attributes, n, hidden, roots;
  double stretch;
  bool linear;  // identity output unit
};

}  // namespace

TEST(OutputSplitter, TermsAddUpToTheOutputChangeAndMatchASlowIntegral) {
  const Case cases[] = {{0, 3, 3, 4, 1.0, false},  {1, 8, 10, 13, 1.0, false}, {1, 8, 10, 30, 3.0, false},
                        {0, 8, 16, 60, 2.0, false}, {1, 8, 10, 30, 3.0, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE("attributes " + std::to_string(c.attributes) + ", roots " + std::to_string(c.roots) +
                 ", stretch " + std::to_string(c.stretch) + (c.linear ? ", identity output" : ""));
    auto onn = outputNetwork(c.attributes, c.n, c.hidden, 11, c.stretch, c.linear);
    const std::vector<double> states = randomStates(c.roots, c.n, 7);
    const double logP[1] = {0.8}, baselineLogP[1] = {-0.3};
    OutputSplitter splitter(*onn);
    OutputSplit split;
    splitter.split(*onn, logP, baselineLogP, states.data(), c.roots, split);

    std::vector<double> x(c.attributes + c.n, 0.0), baseline(x.size(), 0.0);
    if (c.attributes > 0) {
      x[0] = logP[0];
      baseline[0] = baselineLogP[0];
    }
    for (int r = 0; r < c.roots; ++r)
      for (int j = 0; j < c.n; ++j) x[c.attributes + j] += states[r * c.n + j];
    EXPECT_NEAR(split.output, networkOutput(*onn, x, c.attributes), 1e-14);
    EXPECT_NEAR(split.baseline, networkOutput(*onn, baseline, c.attributes), 1e-14);
    EXPECT_LT(std::fabs(split.gap()), 1e-12);
    EXPECT_GT(std::fabs(split.output - split.baseline), 1e-3);  // a real change is split

    // Each root's term is its share of every descriptor component's term.
    const std::vector<double> slow = slowIntegratedGradients(*onn, x, baseline, c.attributes);
    ASSERT_EQ(split.attributes.size(), static_cast<std::size_t>(c.attributes));
    if (c.attributes > 0) {
      EXPECT_NEAR(split.attributes[0], slow[0], 1e-6);
    }
    for (int r = 0; r < c.roots; ++r) {
      double expected = 0.0;
      for (int j = 0; j < c.n; ++j)
        if (x[c.attributes + j] != 0.0)
          expected += states[r * c.n + j] / x[c.attributes + j] * slow[c.attributes + j];
      EXPECT_NEAR(split.roots[r], expected, 1e-5) << "root " << r;
    }
  }
}

TEST(OutputSplitter, AlikeRootsGetAlikeTermsAndAZeroStateNone) {
  // A tanh output unit and the identity one (linearOutput): the hidden layer
  // keeps the path curved either way.
  for (const bool linear : {false, true}) {
    SCOPED_TRACE(linear ? "identity output" : "tanh output");
    auto onn = outputNetwork(1, 8, 10, 5, 2.0, linear);
    const int roots = 6, n = 8;
    std::vector<double> states = randomStates(1, n, 3);
    for (int r = 1; r < roots; ++r) states.insert(states.end(), states.begin(), states.begin() + n);
    const double logP[1] = {0.2}, baselineLogP[1] = {-0.5};
    OutputSplitter splitter(*onn);
    OutputSplit split;
    splitter.split(*onn, logP, baselineLogP, states.data(), roots, split);
    for (int r = 1; r < roots; ++r) EXPECT_EQ(split.roots[r], split.roots[0]);
    EXPECT_NE(split.roots[0], 0.0);

    std::fill(states.begin() + 2 * n, states.begin() + 3 * n, 0.0);
    splitter.split(*onn, logP, baselineLogP, states.data(), roots, split);
    EXPECT_EQ(split.roots[2], 0.0);
    EXPECT_NE(split.roots[1], 0.0);
    EXPECT_LT(std::fabs(split.gap()), 1e-12);
  }
}

TEST(OutputSplitter, SplitsTheOutputOfTheTargetAsked) {
  // Three outputs, one per target; each split adds up to its own output's change.
  for (const bool linear : {false, true}) {
    auto onn = outputNetwork(1, 6, 8, 9, 2.0, linear, 3);
    const int roots = 5, n = 6;
    const std::vector<double> states = randomStates(roots, n, 5);
    const double logP[1] = {0.4}, baselineLogP[1] = {-0.2};
    std::vector<double> x(1 + n, 0.0);
    x[0] = logP[0];
    for (int r = 0; r < roots; ++r)
      for (int j = 0; j < n; ++j) x[1 + j] += states[r * n + j];
    onn->forward(x.data(), x.data() + 1);
    const std::vector<double> outputs = onn->upper->output;
    OutputSplitter splitter(*onn);
    OutputSplit split;
    std::vector<double> firstRoot;
    for (int k = 0; k < 3; ++k) {
      splitter.split(*onn, logP, baselineLogP, states.data(), roots, split, k);
      EXPECT_NEAR(split.output, outputs[k], 1e-14) << "output " << k;
      EXPECT_LT(std::fabs(split.gap()), 1e-12) << "output " << k;
      firstRoot.push_back(split.roots[0]);
    }
    EXPECT_NE(firstRoot[0], firstRoot[1]);
    EXPECT_NE(firstRoot[1], firstRoot[2]);
  }
}
