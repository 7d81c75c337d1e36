// The vector kernel of VectorTanh.cpp, included there once per build (portable,
// AVX2) inside a namespace of its own; not a header for other files. Uses the
// constants defined before the inclusion.
// NOLINT(build/header_guard): included twice on purpose.

// kernelLanes doubles (set before the inclusion), as GCC's vector extension:
// the default build computes four with SSE2, the AVX2 build four in one
// register, the AVX-512 build eight; each lane gets the same IEEE operations.
typedef double Vec __attribute__((vector_size(8 * kernelLanes)));
typedef std::uint64_t Bits __attribute__((vector_size(8 * kernelLanes)));
typedef std::int64_t Mask __attribute__((vector_size(8 * kernelLanes)));  // lanes all ones or zero

inline Vec broadcast(double x) {
  Vec v;
#pragma GCC unroll 8
  for (int i = 0; i < kernelLanes; ++i) v[i] = x;
  return v;
}
inline Bits bitsOf(Vec x) { return (Bits)x; }  // a vector cast keeps the bits
inline Vec fromBits(Bits b) { return (Vec)b; }

// c[0] + c[1] v + ... + c[N-1] v^(N-1) as two chains in v^2, which halves the
// dependent steps (the terms fall fast, so the split costs no accuracy).
template <int N>
inline Vec polynomial(const double* c, Vec v) {
  const Vec v2 = v * v;
  const int lastEven = (N - 1) / 2 * 2, lastOdd = N / 2 * 2 - 1;
  Vec even = broadcast(c[lastEven]), odd = broadcast(c[lastOdd]);
#pragma GCC unroll 16
  for (int i = lastEven - 2; i >= 0; i -= 2) even = c[i] + v2 * even;
#pragma GCC unroll 16
  for (int i = lastOdd - 2; i >= 1; i -= 2) odd = c[i] + v2 * odd;
  return even + v * odd;
}

// Lanes of a where the mask is set, of b elsewhere.
inline Vec select(Mask first, Vec a, Vec b) {
  const Bits m = (Bits)first;
  return fromBits((bitsOf(a) & m) | (bitsOf(b) & ~m));
}

// e^y for 0 <= y <= 2 * largeLimit: y = k ln 2 + r, |r| <= ln(2)/2, e^y = 2^k e^r.
inline Vec expSmallRange(Vec y) {
  const Vec shifted = y * log2e + roundingShift;
  const Vec k = shifted - roundingShift;
  const Vec r = (y - k * ln2High) - k * ln2Low;
  const Vec p = polynomial<expTermCount>(expTerms, r);
  const Vec er = 1.0 + (r + r * (r * p));
  // 2^k from the integer in the shifted value's low bits (k <= 58).
  const Vec scale = fromBits((bitsOf(shifted) + 1023) << 52);
  return er * scale;
}

inline Vec smallFormula(Vec t) {
  const Vec z = t * t;
  const Vec p = polynomial<tanhTermCount>(tanhTerms, z);
  return t + t * (z * p);
}

inline Vec largeFormula(Vec t) {
  const Vec e = expSmallRange(2.0 * select(t < broadcast(largeLimit), t, broadcast(largeLimit)));
  return 1.0 - 2.0 / (e + 1.0);
}

constexpr std::uint64_t signBit = std::uint64_t(1) << 63;

// The sign of x put on the magnitude (so -0 stays -0); a NaN passes through.
inline Vec withSign(Vec v, Vec magnitude) {
  const Bits sign = bitsOf(v) & signBit;
  return select(v == v, fromBits(bitsOf(magnitude) | sign), v);
}

inline Vec absolute(Vec v) { return fromBits(bitsOf(v) & ~signBit); }

// y = tanh(x), kernelLanes units at a time, with magnitude(|x|) the tanh of |x|.
template <class Magnitude>
inline void each(const double* x, double* y, int n, Magnitude magnitude) {
  for (int i = 0; i < n; i += kernelLanes) {
    Vec v;
    std::memcpy(&v, x + i, sizeof v);
    const Vec result = withSign(v, magnitude(absolute(v)));
    std::memcpy(y + i, &result, sizeof result);
  }
}

// Both formulas for each unit and one picked per unit, without a branch:
// skipping a formula where all lanes agree was tried and cost more on the
// default network's sums, which mix the two ranges (mispredicted branches).
inline void loop(const double* x, double* y, int n) {
  each(x, y, n, [](Vec t) { return select(t < broadcast(smallLimit), smallFormula(t), largeFormula(t)); });
}

// The same for units known to lie below the split (|x| < smallLimit), and for
// units known not to: each unit gets the operations loop would give it.
inline void smallLoop(double* x, int n) { each(x, x, n, smallFormula); }
inline void largeLoop(double* x, int n) { each(x, x, n, largeFormula); }
