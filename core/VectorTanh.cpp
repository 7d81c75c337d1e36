#include "VectorTanh.h"

#include <cmath>
#include <cstdint>
#include <cstring>

namespace {

// tanh(x) = x + x^3 P(x^2) below this, 1 - 2 / (e^2x + 1) above: there the
// subtraction loses at most one bit and the division's errors are halved.
constexpr double smallLimit = 0.55;
// tanh is 1 in doubles from 19.06 on; the exponential stays finite up to here.
constexpr double largeLimit = 20.0;

// Taylor coefficients of (tanh(x) - x) / x^3 in x^2; 20 terms leave less than
// 1e-18 relative at x = 0.55.
constexpr double tanhTerms[] = {
    -0x1.5555555555555p-2, 0x1.1111111111111p-3,  -0x1.ba1ba1ba1ba1cp-5, 0x1.664f4882c10fap-6,
    -0x1.226e355e6c23dp-7, 0x1.d6d3d0e157de0p-9,  -0x1.7da36452b75e3p-10, 0x1.3558248036744p-11,
    -0x1.f57d7734d1664p-13, 0x1.967e18afcafadp-14, -0x1.497d8eea25259p-15, 0x1.0b132d39a6050p-16,
    -0x1.b0f72d3ee24e9p-18, 0x1.5ef2da474e5b7p-19, -0x1.1c77df95c1c0dp-20, 0x1.cd299de4ae6bbp-22,
    -0x1.75cde6563fed9p-23, 0x1.2efe8db3aff1fp-24, -0x1.eb3229047434cp-26, 0x1.8e25ff9327e2cp-27,
};
constexpr int tanhTermCount = sizeof(tanhTerms) / sizeof(tanhTerms[0]);

// 1/k! for k = 2..13: e^r - 1 - r for |r| <= ln(2)/2 to 1e-17 relative.
constexpr double expTerms[] = {
    0x1.0000000000000p-1,  0x1.5555555555555p-3,  0x1.5555555555555p-5,  0x1.1111111111111p-7,
    0x1.6c16c16c16c17p-10, 0x1.a01a01a01a01ap-13, 0x1.a01a01a01a01ap-16, 0x1.71de3a556c734p-19,
    0x1.27e4fb7789f5cp-22, 0x1.ae64567f544e4p-26, 0x1.1eed8eff8d898p-29, 0x1.6124613a86d09p-33,
};
constexpr int expTermCount = sizeof(expTerms) / sizeof(expTerms[0]);

constexpr double log2e = 0x1.71547652b82fep0;
// ln 2 in two parts, the first with trailing zeros so that k * ln2High is exact.
constexpr double ln2High = 0x1.62e42fee00000p-1;
constexpr double ln2Low = 0x1.a39ef35793c76p-33;
// Adding this rounds a double below 2^51 to an integer held in the low mantissa bits.
constexpr double roundingShift = 0x1.8p52;

inline std::uint64_t bitsOf(double x) {
  std::uint64_t b;
  std::memcpy(&b, &x, sizeof b);
  return b;
}

inline double fromBits(std::uint64_t b) {
  double x;
  std::memcpy(&x, &b, sizeof x);
  return x;
}

// c[0] + c[1] v + ... + c[N-1] v^(N-1) (N even) as two chains in v^2, which
// halves the dependent steps (the terms fall fast, so the split costs no accuracy).
template <int N>
inline double polynomial(const double* c, double v) {
  static_assert(N % 2 == 0, "an even number of terms");
  const double v2 = v * v;
  double even = c[N - 2], odd = c[N - 1];
#pragma GCC unroll 16
  for (int i = N - 4; i >= 0; i -= 2) {
    even = c[i] + v2 * even;
    odd = c[i + 1] + v2 * odd;
  }
  return even + v * odd;
}

// e^y for 0 <= y <= 2 * largeLimit: y = k ln 2 + r, |r| <= ln(2)/2, e^y = 2^k e^r.
inline double expSmallRange(double y) {
  const double shifted = y * log2e + roundingShift;
  const double k = shifted - roundingShift;
  const double r = (y - k * ln2High) - k * ln2Low;
  const double p = polynomial<expTermCount>(expTerms, r);
  const double er = 1.0 + (r + r * (r * p));
  // 2^k from the integer in the shifted value's low bits (k <= 58).
  const double scale = fromBits((bitsOf(shifted) + 1023) << 52);
  return er * scale;
}

// The lanes of a vector run both formulas; masks pick one without a branch.
inline double select(bool first, double a, double b) {
  const std::uint64_t mask = 0 - static_cast<std::uint64_t>(first);
  return fromBits((bitsOf(a) & mask) | (bitsOf(b) & ~mask));
}

inline double tanhOne(double x) {
  const double t = std::fabs(x);
  const double z = t * t;
  const double p = polynomial<tanhTermCount>(tanhTerms, z);
  const double small = t + t * (z * p);
  const double e = expSmallRange(2.0 * select(t < largeLimit, t, largeLimit));
  const double large = 1.0 - 2.0 / (e + 1.0);
  // Sign from x (so -0 stays -0); a NaN passes through.
  return select(x == x, std::copysign(select(t < smallLimit, small, large), x), x);
}

inline void loop(const double* x, double* y, int n) {
  for (int i = 0; i < n; ++i) y[i] = tanhOne(x[i]);
}

}  // namespace

namespace VectorTanh {

void portable(const double* x, double* y, int n) { loop(x, y, n); }

#if defined(__x86_64__) && defined(__GNUC__)
__attribute__((target("avx2"))) void avx2(const double* x, double* y, int n) { loop(x, y, n); }
bool haveAvx2() { return __builtin_cpu_supports("avx2"); }
#else
void avx2(const double* x, double* y, int n) { loop(x, y, n); }
bool haveAvx2() { return false; }
#endif

void apply(const double* x, double* y, int n) {
  static const bool wide = haveAvx2();
  if (wide)
    avx2(x, y, n);
  else
    portable(x, y, n);
}

}  // namespace VectorTanh
