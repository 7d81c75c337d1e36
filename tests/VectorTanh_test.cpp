// The fast path's tanh against std::tanh: a dense sweep over every range the
// formulas split at, the special values, and the same bits from every build.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "VectorTanh.h"

namespace {

// Distance in units in the last place between two finite doubles.
std::int64_t ulps(double a, double b) {
  const auto ordered = [](double x) {
    std::int64_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    return bits < 0 ? std::numeric_limits<std::int64_t>::min() - bits : bits;
  };
  const std::int64_t d = ordered(a) - ordered(b);
  return d < 0 ? -d : d;
}

std::vector<double> sweep() {
  std::vector<double> x;
  for (double v = -25.0; v < 25.0; v += 1.0 / 4096) x.push_back(v);
  for (double v = 0x1p-1074; v < 30.0; v = std::max(v * 1.001, std::nextafter(v, 1.0))) {
    x.push_back(v);
    x.push_back(-v);
  }
  // Around the split between the two formulas.
  for (double v = 0.5; v < 0.6; v += 1e-7) x.push_back(v);
  return x;
}

}  // namespace

TEST(VectorTanh, WithinTwoUlpOfStdTanhOverTheWholeRange) {
  const std::vector<double> x = sweep();
  std::vector<double> y(x.size());
  VectorTanh::apply(x.data(), y.data(), static_cast<int>(x.size()));
  std::int64_t worst = 0;
  double worstAt = 0;
  for (std::size_t i = 0; i < x.size(); ++i) {
    const std::int64_t d = ulps(y[i], std::tanh(x[i]));
    if (d > worst) worst = d, worstAt = x[i];
  }
  EXPECT_LE(worst, 2) << "at " << worstAt;
}

TEST(VectorTanh, SpecialValues) {
  const double inf = std::numeric_limits<double>::infinity();
  const double x[] = {0.0, -0.0, 1e-300, -0x1p-1074, 19.5, -40.0, 1e300, inf, -inf};
  const double expected[] = {0.0, -0.0, 1e-300, -0x1p-1074, 1.0, -1.0, 1.0, 1.0, -1.0};
  double y[9];
  VectorTanh::apply(x, y, 9);
  for (int i = 0; i < 9; ++i) {
    EXPECT_EQ(y[i], expected[i]) << x[i];
    EXPECT_EQ(std::signbit(y[i]), std::signbit(expected[i])) << x[i];
  }
  const double nan = std::numeric_limits<double>::quiet_NaN();
  double out = 0;
  VectorTanh::apply(&nan, &out, 1);
  EXPECT_TRUE(std::isnan(out));
}

TEST(VectorTanh, EveryBuildGivesTheSameBits) {
  if (!VectorTanh::haveAvx2()) GTEST_SKIP() << "no AVX2 on this processor";
  const std::vector<double> x = sweep();
  std::vector<double> a(x.size()), b(x.size());
  // Odd lengths and offsets: the last vector of each build is padded; from 16
  // units on the AVX-512 build sorts them by range, in chunks of 512.
  for (int n : {1, 3, 7, 15, 16, 21, 33, 100, 515, 1030, static_cast<int>(x.size())}) {
    VectorTanh::portable(x.data() + 1, a.data(), n);
    VectorTanh::avx2(x.data() + 1, b.data(), n);
    EXPECT_EQ(std::memcmp(a.data(), b.data(), sizeof(double) * static_cast<std::size_t>(n)), 0) << "AVX2, " << n;
    if (!VectorTanh::haveAvx512()) continue;
    VectorTanh::avx512(x.data() + 1, b.data(), n);
    EXPECT_EQ(std::memcmp(a.data(), b.data(), sizeof(double) * static_cast<std::size_t>(n)), 0) << "AVX-512, " << n;
  }
}
