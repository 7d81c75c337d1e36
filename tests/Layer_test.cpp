#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "General.h"
#include "Layer.h"
#include "testSupport.h"
#include "testSupport.h"

namespace {

// Fills weights and biases with distinct, reproducible values.
void fillWeights(Layer& l) {
  for (size_t k = 0; k < l.W.size(); ++k) l.W[k] = 0.1 * std::sin(1.0 + static_cast<double>(k));
  for (size_t i = 0; i < l.B.size(); ++i) l.B[i] = 0.05 * std::cos(2.0 + static_cast<double>(i));
}

using testSupport::fatalMessage;

std::string blockText(const Layer& l) {
  std::ostringstream out;
  l.write(out);
  return out.str();
}

}  // namespace

// Without inputs the net is the bias, so the output is 0.5 and the error 0.5 - 0.2 = 0.3. The
// factor w scales delta (2 * 0.3 = 0.6) but not the returned squared error, 0.09 in both cases.
TEST(Layer, DeltaAndAnswerAtTargets) {
  struct Case { double w, delta, answer; };
  for (const Case& c : {Case{1, 0.3, 0.09}, Case{2, 0.6, 0.09}}) {
    Layer l(1, 0, 0, nullptr);
    l.outputLayer = 1;
    l.B[0] = 0.5;
    // The cast picks the dense overload; a bare nullptr would fit the index overload as well and
    // not compile.
    l.forward(static_cast<const double*>(nullptr), nullptr);
    const double t = 0.2;
    EXPECT_NEAR(l.backward(&t, c.w), c.answer, 1e-15);
    EXPECT_NEAR(l.delta[0], c.delta, 1e-15);
  }
}

TEST(Layer, TanhValuesAndDerivative) {
  Layer_tanh l(1, 0, 0, nullptr);
  l.B[0] = 0;
  l.forward(static_cast<const double*>(nullptr), nullptr);
  EXPECT_EQ(l.output[0], 0.0);
  EXPECT_EQ(l.f1(0), 1.0);
  l.B[0] = 10;
  l.forward(static_cast<const double*>(nullptr), nullptr);
  // tanh(10) falls short of 1 by about 4.1e-9, so the derivative 1 - y * y is about twice that,
  // 8.2e-9.
  EXPECT_NEAR(l.output[0], 0.9999999959, 1e-10);
  EXPECT_NEAR(l.f1(0), 8.2e-9, 0.05e-9);
}

// One-hot groups (including width 0 and index -1) give exactly what the dense
// one-hot vector gives, in forward and gradient.
TEST(Layer, IndexFormEqualsDenseForm) {
  const int sizes[] = {3, 0, 4};
  Layer_tanh a(3, 3, 2, sizes), d(3, 3, 2, sizes);
  fillWeights(a);
  fillWeights(d);
  // The width is 3 + 0 + 4 attribute columns plus 2 contextual ones. Each contextual input also
  // counts as a group of width 1, hence five offsets, and the empty group shares offset 3 with the
  // one after it.
  EXPECT_EQ(a.inputWidth, 9);
  EXPECT_EQ(a.attributeWidth, 7);
  EXPECT_EQ(a.groupOffset, (std::vector<int>{0, 3, 3, 7, 8}));
  struct Case { std::vector<int> index; std::vector<double> dense; };
  // An index is relative to its group: {1, -1, 2} sets dense columns 0 + 1 and 3 + 2, and -1 sets
  // none.
  const double c[] = {0.3, -0.7};
  for (const Case& k : {Case{{1, -1, 2}, {0, 1, 0, 0, 0, 1, 0}}, Case{{-1, -1, 3}, {0, 0, 0, 0, 0, 0, 1}},
                        Case{{-1, -1, -1}, {0, 0, 0, 0, 0, 0, 0}}}) {
    // The gradients accumulate, so without a reset each case would also carry the sums of the
    // cases before it.
    a.resetGradient();
    d.resetGradient();
    a.forward(k.index.data(), c);
    d.forward(k.dense.data(), c);
    EXPECT_EQ(a.net, d.net);
    EXPECT_EQ(a.input, d.input);
    const double e[] = {0.1, -0.2, 0.3};
    a.backward(e, 1);
    d.backward(e, 1);
    a.gradient(k.index.data(), c);
    d.gradient(k.dense.data(), c);
    EXPECT_EQ(a.dW, d.dW);
    EXPECT_EQ(a.dB, d.dB);
    // The attribute-only overloads read no contextual inputs.
    Layer_tanh b(3, 3, 2, sizes);
    fillWeights(b);
    b.forward(k.index.data());
    for (int i = 0; i < 3; ++i)
      EXPECT_NEAR(b.net[i], a.net[i] - b.W[i * 9 + 7] * c[0] - b.W[i * 9 + 8] * c[1], 1e-15);
    EXPECT_EQ(b.input[7], 0.0);
  }
  // An index beyond its group's width is refused rather than read.
  const int bad[] = {3, -1, 0};
  // Group 0 accepts 0 to 2. Column 3 lies inside the row but belongs to the next non-empty group,
  // so an unchecked index would silently use the wrong weight.
  EXPECT_NE(fatalMessage([&] { a.forward(bad, c); }).find("index 3 for attribute group 0 of width 3"),
            std::string::npos);
}

// Mode 0 leaves inputDelta untouched, mode 1 fills only the contextual slots 2 and 3, and mode 2
// fills all four.
TEST(Layer, BackpropModes) {
  const int sizes[] = {2};
  for (int mode : {0, 1, 2}) {
    Layer l(2, 1, 2, sizes);
    fillWeights(l);
    l.backprop = mode;
    // The value 7 is a marker: a slot that still holds it after backward was not written.
    std::fill(l.inputDelta.begin(), l.inputDelta.end(), 7.0);
    const double x[] = {1, 2}, c[] = {3, 4}, e[] = {0.5, -1};
    l.forward(x, c);
    l.backward(e, 1);
    for (int k = 0; k < 4; ++k) {
      // Each unit has four weights, so unit 1's row starts at W[4]. The layer is linear and not an
      // output layer, so the deltas are the errors 0.5 and -1 themselves.
      const double sum = l.W[k] * 0.5 + l.W[4 + k] * -1;
      const bool propagated = mode == 2 || (mode == 1 && k >= 2);
      EXPECT_EQ(l.inputDelta[k], propagated ? sum : 7.0) << "mode " << mode << " k " << k;
    }
  }
}

TEST(Layer, GradientsAccumulateUntilReset) {
  Layer l(2, 0, 2, nullptr);
  const double c[] = {1, 2}, e[] = {0.5, 0.25};
  l.forward(static_cast<const double*>(nullptr), c);
  l.backward(e, 1);
  l.gradient(static_cast<const double*>(nullptr), c);
  l.gradient(static_cast<const double*>(nullptr), c);
  // One call adds delta times input, 0.5 * {1, 2} for unit 0 and 0.25 * {1, 2} for unit 1; two
  // calls double that.
  EXPECT_EQ(l.dW, (std::vector<double>{1, 2, 0.5, 1}));
  EXPECT_EQ(l.dB, (std::vector<double>{1, 0.5}));
  // The length runs over weights and biases together.
  EXPECT_DOUBLE_EQ(l.dlength(), std::sqrt(1 + 4 + 0.25 + 1 + 1 + 0.25));
  // An argument of 2 shrinks the entries to a quarter, for example 2 to 0.5, not to a half.
  l.scaleGradient(2);
  EXPECT_EQ(l.dW, (std::vector<double>{0.25, 0.5, 0.125, 0.25}));
  EXPECT_EQ(l.dB, (std::vector<double>{0.25, 0.125}));
  l.resetGradient();
  EXPECT_EQ(l.dW, (std::vector<double>(4, 0.0)));
  EXPECT_EQ(l.dB, (std::vector<double>(2, 0.0)));
}

// Outputs are kept at 0.0001 or more, so a logarithm of them stays finite. The sum need not be
// exactly 1: nets 20 and 0 give 1 and 0.0001. A single unit gives 0.5 at net 0, as a sigmoid does.
// exp(-800) underflows to 0, so a plain quotient for the last case would be 0 / 0.
TEST(Layer, Softmax) {
  struct Case { std::vector<double> net, out; double tol; };
  for (const Case& c : {Case{{0, 0}, {0.5, 0.5}, 1e-15}, Case{{100, 0, 0}, {0.9998, 0.0001, 0.0001}, 1e-15},
                        Case{{86, 90}, {0.0001, 0.9999}, 1e-15}, Case{{20, 0}, {1, 0.0001}, 1e-8},
                        Case{{0}, {0.5}, 1e-15}, Case{{-800, -800}, {0.5, 0.5}, 1e-15}}) {
    Layer_soft l(static_cast<int>(c.net.size()), 0, 0, nullptr);
    l.B = c.net;
    l.forward(static_cast<const double*>(nullptr), nullptr);
    for (size_t i = 0; i < c.net.size(); ++i) EXPECT_NEAR(l.output[i], c.out[i], c.tol) << c.net[0] << " " << i;
  }
}

TEST(Layer, SoftCostAndDelta) {
  Layer_soft two(2, 0, 0, nullptr);
  // Setting output directly skips forward, so the cost is tested apart from the softmax itself.
  two.output = {0.2, 0.8};
  const double t2[] = {0, 1};
  EXPECT_DOUBLE_EQ(two.f_cost(t2), -std::log(0.8));
  Layer_soft one(1, 0, 0, nullptr);
  one.output = {0.8};
  one.outputLayer = 1;
  const double t1[] = {1};
  // A single unit uses the squared error, (0.8 - 1)^2 = 0.04, where two units use the
  // cross-entropy.
  EXPECT_NEAR(one.f_cost(t1), 0.04, 1e-15);
  EXPECT_NEAR(one.backward(t1, 1), 0.04, 1e-15);
  EXPECT_NEAR(one.delta[0], -0.2, 1e-15);  // no derivative factor 0.16
  one.outputLayer = 0;
  const double e[] = {1};
  one.backward(e, 1);
  // As a hidden layer the error is multiplied by the derivative y * (1 - y) = 0.8 * 0.2 = 0.16.
  EXPECT_NEAR(one.delta[0], 0.8 - 0.64, 1e-15);
  EXPECT_EQ(Layer_soft(0, 0, 0, nullptr).f_cost(nullptr), 0.0);
}

// A nonzero value keeps its sign while its size is brought into 0.1 to 1; 0 stays 0, so a zero
// gradient causes no step.
TEST(Layer, SignAndClipped) {
  struct Case { double x, clip; };
  for (const Case& c : {Case{0.05, 0.1}, Case{-0.05, -0.1}, Case{0, 0}, Case{0.5, 0.5}, Case{3, 1}, Case{-3, -1},
                        Case{1, 1}, Case{0.1, 0.1}})
    EXPECT_EQ(clipped(c.x), c.clip) << c.x;
  EXPECT_EQ(sign(2.0), 1.0);
  EXPECT_EQ(sign(-2.0), -1.0);
  EXPECT_EQ(sign(0.0), 0.0);
}

// Moves are minus the rate times the treated gradient. Clipped at rate 0.01, 0.0005 is raised to
// 0.1 and moves -0.001, while -2 is cut to -1 and moves 0.01. The L1 rule divides by the Euclidean
// length, so 3 and 4 become 0.6 and 0.8; at length 0 it prints a notice and leaves the weights
// alone.
TEST(Layer, UpdateRules) {
  struct Case { const char* rule; std::vector<double> grad; std::vector<double> move; std::string printed; };
  const std::vector<Case> cases = {
      {"clipped", {0.0005, -2, 0.5, 0}, {-0.001, 0.01, -0.005, 0}, ""},
      {"clipped", {150, -150, 0, 0}, {-0.01, 0.01, 0, 0}, "0 0 0 150***********************\n"},
      {"weighted0", {150, -0.3, 0, 0.02}, {-0.01, 0.003, 0, -0.001}, "0 0 0 150***********************\n"},
      {"L1", {3, 0, 0, 4}, {-0.6, 0, 0, -0.8}, ""},
      {"L1", {0, 0, 0, 0}, {0, 0, 0, 0}, "************************ COMPLEX \n"},
      {"plain", {3, 0, -1, 4}, {-3, 0, 1, -4}, ""},
  };
  for (const Case& c : cases) {
    Layer l(1, 0, 3, nullptr);  // three weights, then the bias
    fillWeights(l);
    l.dW = {c.grad[0], c.grad[1], c.grad[2]};
    l.dB = {c.grad[3]};
    const std::vector<double> w0 = l.W;
    const double b0 = l.B[0];
    const double rate = std::string(c.rule) == "clipped" || std::string(c.rule) == "weighted0" ? 0.01 : 1;
    testing::internal::CaptureStdout();
    // The second pass reuses the same gradient, so a doubled move shows that the update leaves dW
    // and dB as they were.
    for (int twice = 0; twice < 2; ++twice) {
      if (std::string(c.rule) == "clipped") l.updateWeightsClipped(rate);
      if (std::string(c.rule) == "weighted0") l.updateWeightsClippedWeighted(rate, 0);
      if (std::string(c.rule) == "L1") l.updateWeightsL1(rate);
      if (std::string(c.rule) == "plain") l.updateWeights(rate, 1);
    }
    EXPECT_EQ(testing::internal::GetCapturedStdout(), c.printed + c.printed) << c.rule;
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(l.W[k] - w0[k], 2 * c.move[k], 1e-14) << c.rule << " " << k;
    EXPECT_NEAR(l.B[0] - b0, 2 * c.move[3], 1e-14) << c.rule;
  }
  // Weight decay pulls each weight towards 0 before clipping.
  Layer l(1, 0, 1, nullptr);
  l.W = {2};
  l.B = {-1};
  // No gradient has been added yet, so the decay term, 0.3 times the weight, is the whole step
  // before clipping and the rate.
  l.updateWeightsClippedWeighted(0.1, 0.3);  // clipped(0 + 0.6) = 0.6, clipped(0 - 0.3) = -0.3
  EXPECT_NEAR(l.W[0], 2 - 0.06, 1e-15);
  EXPECT_NEAR(l.B[0], -1 + 0.03, 1e-15);
}

TEST(Layer, AdamStepsByTheRateAndFollowsItsMoments) {
  Layer l(1, 0, 3, nullptr);
  fillWeights(l);
  const std::vector<double> w0 = l.W;
  l.dW = {0.004, -250, 0};
  l.dB = {1};
  l.updateWeightsAdam(0.01);
  // The first step, bias-corrected, is the rate against each gradient's sign
  // whatever its size; a zero gradient leaves its weight alone.
  EXPECT_NEAR(l.W[0] - w0[0], -0.01, 1e-7);
  EXPECT_NEAR(l.W[1] - w0[1], 0.01, 1e-7);
  EXPECT_EQ(l.W[2], w0[2]);
  // A second step with the sign reversed: m = 0.09 g1 - 0.1 g1 (so -0.01 g1 / 0.19),
  // v = g1^2 (0.000999 + 0.001) / 0.001999; the step is m_hat / sqrt(v_hat).
  const double w1 = l.W[0];
  l.dW = {-0.004, 0, 0};
  l.updateWeightsAdam(0.01);
  const double mHat = (0.9 * 0.1 * 0.004 - 0.1 * 0.004) / (1 - 0.81);
  const double vHat = (0.999 * 0.001 + 0.001) * 0.004 * 0.004 / (1 - 0.999 * 0.999);
  // Here vHat is 0.004 squared and mHat about -0.00021, so the weight rises by only some 0.0005:
  // the first moment still remembers the opposite sign.
  EXPECT_NEAR(l.W[0] - w1, -0.01 * mHat / (std::sqrt(vHat) + 1e-8), 1e-12);
}

// Decoupled decay: the weights shrink by the factor of their values before the
// step, the step itself is Adam's on the same gradient, and the biases keep
// their values.
TEST(Layer, WeightDecayShrinksTheWeightsBeforeTheStep) {
  Layer plain(2, 0, 3, nullptr), decayed(2, 0, 3, nullptr);
  fillWeights(plain);
  fillWeights(decayed);
  const std::vector<double> w0 = plain.W;
  for (Layer* l : {&plain, &decayed}) {
    l->dW = {0.004, -250, 0, 1, 2, -3};
    l->dB = {1, -1};
  }
  const double rate = 0.01, decay = 0.5;
  plain.updateWeightsAdam(rate);
  decayed.decayWeights(rate * decay);
  decayed.updateWeightsAdam(rate);
  for (std::size_t k = 0; k < w0.size(); ++k) EXPECT_NEAR(decayed.W[k], plain.W[k] - rate * decay * w0[k], 1e-15) << k;
  EXPECT_EQ(decayed.B, plain.B);
}

TEST(Layer, InitWeightsReseedsAndScales) {
  const int sizes[] = {4, 0};
  Layer a(3, 2, 2, sizes), b(3, 2, 2, sizes);
  a.initWeights(7);
  // Equal weights show that the call restarts the random sequence; otherwise this layer would
  // receive the numbers that follow those drawn for the first one.
  b.initWeights(7);
  EXPECT_EQ(a.W, b.W);
  EXPECT_EQ(a.B, b.B);
  for (double w : a.W) EXPECT_TRUE(w > -0.25 && w <= 0.25);  // (-0.5, 0.5] / sqrt(4 groups)
  b.initWeights(8);
  EXPECT_NE(a.W, b.W);
  // No input groups: only finite biases.
  Layer c(2, 0, 0, nullptr);
  // Scaling by the square root of the group count would divide by zero here, so the biases must be
  // finite and unscaled.
  c.initWeights(7);
  for (double v : c.B) EXPECT_TRUE(std::isfinite(v) && std::fabs(v) <= 0.5);
}

TEST(Layer, TextBlockLayoutAndRoundTrip) {
  Layer empty(2, 0, 0, nullptr);
  empty.B = {0.5, -1};
  // The header gives units, attribute groups and contextual inputs, one per line, then a line of
  // widths, which is blank without groups.
  EXPECT_EQ(blockText(empty), "2\n0\n0\n\n0.5\n-1\n");

  const int sizes[] = {2, 0};
  Layer l(2, 2, 1, sizes);
  fillWeights(l);
  l.W[0] = 1.0 / 3.0;
  // The contextual input is listed as a trailing width of 1, after the attribute widths 2 and 0.
  EXPECT_EQ(blockText(l).substr(0, 15), "2\n2\n1\n2 0 1 \n0.");
  std::istringstream in(blockText(l));
  Layer back(in);
  EXPECT_EQ(back.groupSize, l.groupSize);
  Layer same(2, 2, 1, sizes);
  // These two settings are not part of the block, and read sets them back to 0, so a caller must
  // set them again after loading.
  same.outputLayer = 1;
  same.backprop = 2;
  std::istringstream again(blockText(l));
  same.read(again);
  EXPECT_EQ(same.outputLayer, 0);
  EXPECT_EQ(same.backprop, 0);
  for (const Layer* r : {&back, &same}) {
    for (size_t k = 0; k < l.W.size(); ++k) EXPECT_NEAR(r->W[k], l.W[k], 1e-15 * std::fabs(l.W[k]));
    for (size_t i = 0; i < l.B.size(); ++i) EXPECT_NEAR(r->B[i], l.B[i], 1e-15 * std::fabs(l.B[i]));
  }
}

// Each bad block differs from a valid one in one field; all are refused with a
// message naming the fault, and the layer keeps its weights.
TEST(Layer, ReadRefusesForeignOrBrokenBlocks) {
  const int sizes[] = {2};
  Layer l(1, 1, 1, sizes);
  fillWeights(l);
  // Two attribute weights, one contextual weight and the bias: the four numbers that one unit with
  // these sizes needs.
  const std::string valid = "1\n1\n1\n2 1 \n0.1 0.2 0.3 0.4\n";
  struct Case { std::string text, message; };
  for (const Case& c : {Case{"2\n1\n1\n2 1 \n0.1 0.2 0.3 0.4\n", "block has 2 units, the layer has 1"},
                        Case{"1\n1\n1\n3 1 \n0.1 0.2 0.3 0.4 0.5\n", "group 0 has width 3 in the block, 2"},
                        Case{"1\n1\n1\n2 1 \n0.1 0.2 0.3\n", "file ends where the bias of unit 0 was expected"},
                        Case{"1\n1\n1\n2 1 \n0.1 x 0.3 0.4\n", "expected a number for a weight of unit 0, found \"x\""},
                        Case{"1\n1\n1\n2 1 \n0.1 nan 0.3 0.4\n", "found \"nan\""},
                        Case{"1\n1.5\n1\n2 1 \n0.1 0.2 0.3 0.4\n", "expected an integer"},
                        Case{"1025\n1\n1\n2 1 \n", "1025 units, a layer holds 0 to 1024"},
                        Case{"1\n1\n1\n-2 1 \n", "negative width -2 of group 0"}}) {
    const std::vector<double> w0 = l.W, b0 = l.B;
    std::istringstream in(c.text);
    const std::string msg = fatalMessage([&] { l.read(in); });
    EXPECT_NE(msg.find(c.message), std::string::npos) << msg;
    // Several blocks fail only after good numbers have been read, such as 0.1 before the x, so
    // read must not store anything in the layer until the whole block has been accepted.
    EXPECT_EQ(l.W, w0);
    EXPECT_EQ(l.B, b0);
  }
  std::istringstream ok(valid);
  l.read(ok);
  EXPECT_EQ(l.W, (std::vector<double>{0.1, 0.2, 0.3}));
  EXPECT_EQ(l.B, (std::vector<double>{0.4}));
}

TEST(Layer, RefusesSizesBeyondLimits) {
  const int negative[] = {-1};
  EXPECT_NE(fatalMessage([] { Layer(1025, 0, 1, nullptr); }).find("1025 units"), std::string::npos);
  EXPECT_NE(fatalMessage([] { Layer(-1, 0, 1, nullptr); }).find("-1 units"), std::string::npos);
  EXPECT_NE(fatalMessage([&] { Layer(2, 1, 0, negative); }).find("negative width"), std::string::npos);
  EXPECT_NE(fatalMessage([] { Layer(2, 0, -1, nullptr); }).find("negative number"), std::string::npos);
  // The upper limit itself is still allowed.
  EXPECT_EQ(Layer(1024, 0, 1, nullptr).nUnits, 1024);
}

TEST(Layer, DWContributionListing) {
  const int sizes[] = {2};
  Layer l(1, 1, 1, sizes);
  const double x[] = {1, 0}, c[] = {2};
  // The listing needs only delta and the inputs, so delta is set by hand. It prints 0.5 * {1, 0}
  // for the attributes, 0.5 * 2 = 1 for the contextual input, and delta itself for the bias.
  l.delta = {0.5};
  testing::internal::CaptureStdout();
  l.getDWcontribution(x, c);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "\nNumber of unit above 0\nReal inputs \n0.5 0 \n\noutput or contextual inputs \n1 \n"
            "Bias (also the delta) \n0.5 ");
}

TEST(Layer, SetDW) {
  const int sizes[] = {2, 0};
  Layer l(1, 2, 1, sizes);
  const double g0[] = {1, 2}, g2[] = {3};
  // Gradients are addressed by unit, then group, then position in the group. The empty group may
  // be null since it has no entries, and the contextual input comes last, as in a row of dW.
  const double* groups[] = {g0, nullptr, g2};
  const double* const* units[] = {groups};
  l.set_dW(units);
  EXPECT_EQ(l.dW, (std::vector<double>{1, 2, 3}));
}
