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

// (tanh(x) - x) / x^3 as a polynomial in x^2, fitted (Chebyshev) on [0, 0.55^2]
// to 8e-18.
constexpr double tanhTerms[] = {
    -0x1.5555555555555p-2, 0x1.1111111111032p-3,  -0x1.ba1ba1b9fec84p-5, 0x1.664f487713373p-6,
    -0x1.226e32f00cf0cp-7, 0x1.d6d339333f329p-9,  -0x1.7d97cfd138c28p-10, 0x1.34c5a8a996cd4p-11,
    -0x1.ec1091436eb2ap-13, 0x1.64fd88e9900a5p-14, -0x1.59a834187ce22p-16,
};
constexpr int tanhTermCount = sizeof(tanhTerms) / sizeof(tanhTerms[0]);

// (e^r - 1 - r) / r^2 fitted the same way for |r| <= ln(2)/2, to 1.4e-18.
constexpr double expTerms[] = {
    0x1.0000000000000p-1,  0x1.5555555555557p-3,  0x1.5555555555556p-5,  0x1.11111111100dfp-7,
    0x1.6c16c16c162d6p-10, 0x1.a01a01abe62ddp-13, 0x1.a01a01a6d7808p-16, 0x1.71de02375656cp-19,
    0x1.27e4db67b4303p-22, 0x1.af4ddd84882fep-26, 0x1.1f72fc730b4ffp-29,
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

// c[0] + c[1] v + ... + c[N-1] v^(N-1) as two chains in v^2, which halves the
// dependent steps (the terms fall fast, so the split costs no accuracy).
template <int N>
inline double polynomial(const double* c, double v) {
  const double v2 = v * v;
  const int lastEven = (N - 1) / 2 * 2, lastOdd = N / 2 * 2 - 1;
  double even = c[lastEven], odd = c[lastOdd];
#pragma GCC unroll 16
  for (int i = lastEven - 2; i >= 0; i -= 2) even = c[i] + v2 * even;
#pragma GCC unroll 16
  for (int i = lastOdd - 2; i >= 1; i -= 2) odd = c[i] + v2 * odd;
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

// Whole vectors of four, then the rest padded to four: a layer of 15 or 21
// units costs whole vectors rather than a slow scalar tail. Loop is kept out of
// line so that the padded call, too, runs the vector loop.
template <void (*Loop)(const double*, double*, int)>
inline void blocks(const double* x, double* y, int n) {
  const int whole = n / 4 * 4;
  if (whole > 0) Loop(x, y, whole);
  if (whole == n) return;
  double in[4] = {0.0, 0.0, 0.0, 0.0}, out[4];
  for (int i = whole; i < n; ++i) in[i - whole] = x[i];
  Loop(in, out, 4);
  for (int i = whole; i < n; ++i) y[i] = out[i - whole];
}

__attribute__((noinline)) void portableLoop(const double* x, double* y, int n) { loop(x, y, n); }

#if defined(__x86_64__) && defined(__GNUC__)
__attribute__((target("avx2"), noinline)) void avx2Loop(const double* x, double* y, int n) { loop(x, y, n); }
#endif

}  // namespace

namespace VectorTanh {

void portable(const double* x, double* y, int n) { blocks<portableLoop>(x, y, n); }

#if defined(__x86_64__) && defined(__GNUC__)
void avx2(const double* x, double* y, int n) { blocks<avx2Loop>(x, y, n); }
bool haveAvx2() { return __builtin_cpu_supports("avx2"); }
#else
void avx2(const double* x, double* y, int n) { blocks<portableLoop>(x, y, n); }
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
