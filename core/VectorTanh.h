#pragma once
// tanh over arrays, for the fast evaluation: within 2 ulp of std::tanh over the
// whole range, and without calls into libm, so the compiler can run it over
// several units at once. Only IEEE additions, multiplications, divisions and
// bit operations are used (no fused multiply-adds), so the AVX-512, AVX2 and
// portable builds give the same bits on every machine.

#include <vector>

namespace VectorTanh {

// y[i] = tanh(x[i]) for i < n; x and y may be the same array.
void apply(const double* x, double* y, int n);

// The builds of apply, for tests; each runs only where the processor has its
// instructions. apply takes the widest the processor has.
void portable(const double* x, double* y, int n);
void avx2(const double* x, double* y, int n);
void avx512(const double* x, double* y, int n);
bool haveAvx2();
bool haveAvx512();
// While into is set, apply appends every argument it gets to it (one thread
// only): benchmarks price the tanh on the arguments a pass really gives it.
void keepArguments(std::vector<double>* into);
// The widest build apply may take (512, 256, 0 for the portable one), for
// tests and benchmarks; every choice gives the same bits.
void choose(int widestBuild);

}  // namespace VectorTanh
