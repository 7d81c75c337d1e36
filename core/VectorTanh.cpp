#include "VectorTanh.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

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

// Whole vectors (Lanes: the loop's unit), then the rest padded to a vector: a
// layer of 15 or 21 units costs whole vectors rather than a slow scalar tail.
// Loop is kept out of line so that the padded call, too, runs the vector loop.
template <int Lanes, void (*Loop)(const double*, double*, int)>
inline void blocks(const double* x, double* y, int n) {
  const int whole = n / Lanes * Lanes;
  if (whole > 0) Loop(x, y, whole);
  if (whole == n) return;
  double in[Lanes] = {}, out[Lanes];
  for (int i = whole; i < n; ++i) in[i - whole] = x[i];
  Loop(in, out, Lanes);
  for (int i = whole; i < n; ++i) y[i] = out[i - whole];
}

namespace portableKernel {
constexpr int kernelLanes = 4;
#include "VectorTanhKernel.h"
}  // namespace portableKernel

__attribute__((noinline)) void portableLoop(const double* x, double* y, int n) { portableKernel::loop(x, y, n); }

#if defined(__x86_64__) && defined(__GNUC__)
// The same source compiled for AVX2: the vector operations must see the target
// when they are lowered, so the whole kernel is under it, not only its caller.
#pragma GCC push_options
#pragma GCC target("avx2")
namespace avx2Kernel {
constexpr int kernelLanes = 4;
#include "VectorTanhKernel.h"
}  // namespace avx2Kernel
__attribute__((noinline)) void avx2Loop(const double* x, double* y, int n) { avx2Kernel::loop(x, y, n); }
#pragma GCC pop_options

// Eight lanes in one register where the processor has AVX-512 (its foundation
// and DQ, for the 64-bit integer lanes of the exponent's bits).
#pragma GCC push_options
#pragma GCC target("avx512f,avx512dq,popcnt")
#if defined(__clang__)  // which takes a target from its own pragma only
#pragma clang attribute push(__attribute__((target("avx512f,avx512dq,popcnt"))), apply_to = function)
#endif
namespace avx512Kernel {
constexpr int kernelLanes = 8;
#include "VectorTanhKernel.h"
}  // namespace avx512Kernel
__attribute__((noinline)) void avx512Loop(const double* x, double* y, int n) { avx512Kernel::loop(x, y, n); }

// Most of a trained network's sums lie below the split, where the polynomial
// alone costs less than a third of both formulas. So the AVX-512 build runs
// the polynomial over every unit of a long array, gathers the units at or
// above the split (compressing each vector's such lanes together), runs the
// other formula over those alone, and puts their results back in place. Each
// unit gets the operations of loop: the same bits.
constexpr int sortedChunk = 512;

void avx512Sorted(const double* x, double* y, int n) {
  const __m512d limit = _mm512_set1_pd(smallLimit);
  const __m512d magnitudeBits = _mm512_castsi512_pd(_mm512_set1_epi64(0x7fffffffffffffffLL));
  // One vector of slack: whole vectors are stored past the last unit.
  alignas(64) double large[sortedChunk + 8];
  __mmask8 largeLanes[sortedChunk / 8];
  for (int start = 0; start < n; start += sortedChunk) {
    const int m = std::min(sortedChunk, n - start);
    const double* in = x + start;
    double* out = y + start;
    int larges = 0;
    for (int i = 0; i < m; i += 8) {
      const __mmask8 valid = static_cast<__mmask8>(m - i >= 8 ? 0xffu : (1u << (m - i)) - 1);
      const __m512d v = _mm512_maskz_loadu_pd(valid, in + i);
      // A NaN compares false: the other formula's unit, as in loop.
      const __mmask8 s = _mm512_mask_cmp_pd_mask(valid, _mm512_and_pd(v, magnitudeBits), limit, _CMP_LT_OQ);
      const __mmask8 l = static_cast<__mmask8>(valid & ~s);
      _mm512_storeu_pd(large + larges, _mm512_maskz_compress_pd(l, v));
      largeLanes[i / 8] = l;
      larges += __builtin_popcount(l);
      avx512Kernel::Vec sv;
      std::memcpy(&sv, &v, sizeof sv);
      const avx512Kernel::Vec result = avx512Kernel::withSign(sv, avx512Kernel::smallFormula(avx512Kernel::absolute(sv)));
      __m512d r;
      std::memcpy(&r, &result, sizeof r);
      _mm512_mask_storeu_pd(out + i, valid, r);
    }
    if (larges == 0) continue;
    _mm512_storeu_pd(large + larges, _mm512_setzero_pd());  // zeros pad to a whole vector
    avx512Kernel::largeLoop(large, (larges + 7) / 8 * 8);
    larges = 0;
    for (int i = 0; i < m; i += 8) {
      const __mmask8 l = largeLanes[i / 8];
      if (l == 0) continue;
      _mm512_mask_storeu_pd(out + i, l, _mm512_maskz_expand_pd(l, _mm512_loadu_pd(large + larges)));
      larges += __builtin_popcount(l);
    }
  }
}
#if defined(__clang__)
#pragma clang attribute pop
#endif
#pragma GCC pop_options
#endif

}  // namespace

namespace VectorTanh {

void portable(const double* x, double* y, int n) { blocks<4, portableLoop>(x, y, n); }

#if defined(__x86_64__) && defined(__GNUC__)
void avx2(const double* x, double* y, int n) { blocks<4, avx2Loop>(x, y, n); }
void avx512(const double* x, double* y, int n) {
  // Sorting pays from two vectors on (one cell's hidden or output sums).
  if (n >= 16)
    avx512Sorted(x, y, n);
  else
    blocks<8, avx512Loop>(x, y, n);
}
bool haveAvx2() { return __builtin_cpu_supports("avx2"); }
bool haveAvx512() { return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512dq"); }
#else
void avx2(const double* x, double* y, int n) { blocks<4, portableLoop>(x, y, n); }
void avx512(const double* x, double* y, int n) { blocks<4, portableLoop>(x, y, n); }
bool haveAvx2() { return false; }
bool haveAvx512() { return false; }
#endif

namespace {
int widest() { return haveAvx512() ? 512 : haveAvx2() ? 256 : 0; }
int allowed = 512;
std::vector<double>* kept = nullptr;
}  // namespace

void choose(int widestBuild) { allowed = widestBuild; }
void keepArguments(std::vector<double>* into) { kept = into; }

void apply(const double* x, double* y, int n) {
  if (kept != nullptr) kept->insert(kept->end(), x, x + n);
  static const int have = widest();
  const int use = std::min(have, allowed);
  if (use >= 512)
    avx512(x, y, n);
  else if (use >= 256)
    avx2(x, y, n);
  else
    portable(x, y, n);
}

}  // namespace VectorTanh
