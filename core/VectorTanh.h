#pragma once
// tanh over arrays, for the fast evaluation: within 2 ulp of std::tanh over the
// whole range, and without calls into libm, so the compiler can run it over
// several units at once. Only IEEE additions, multiplications, divisions and
// bit operations are used (no fused multiply-adds), so the AVX2 build and the
// portable one give the same bits on every machine.

namespace VectorTanh {

// y[i] = tanh(x[i]) for i < n; x and y may be the same array.
void apply(const double* x, double* y, int n);

// The two builds of apply, for tests; avx2 runs only where the processor has it.
void portable(const double* x, double* y, int n);
void avx2(const double* x, double* y, int n);
bool haveAvx2();

}  // namespace VectorTanh
