#include "FastEval.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "General.h"
#include "VectorTanh.h"

namespace {

// y[i] += x[i] * a. The arrays never overlap: saying so lets the compiler
// vectorise these short loops without a run-time overlap test per call.
inline void addScaled(double* __restrict y, const double* __restrict x, double a, int length) {
  for (int i = 0; i < length; ++i) y[i] += x[i] * a;
}

// Four doubles as GCC's vector extension, for sums held in registers; in the
// AVX2 build of the passes one register each. Lane by lane IEEE operations only.
typedef double Vec __attribute__((vector_size(32)));

// Lanes doubles, for the hidden sums: eight in the AVX-512 build (a register
// each there; in a build without it the compiler would keep them in memory),
// four in the others.
// These helpers take and return vectors, which a build without AVX passes in
// memory and the AVX builds in registers: they are always inlined, so each
// build compiles them with its own instructions, never calls another's.
template <int Lanes>
struct Vector {
  typedef double type __attribute__((vector_size(8 * Lanes)));
  [[gnu::always_inline]] static type load(const double* x) {
    type v;
    std::memcpy(&v, x, sizeof v);
    return v;
  }
};

[[gnu::always_inline]] inline Vec load(const double* x) {
  Vec v;
  std::memcpy(&v, x, sizeof v);
  return v;
}

template <int V>
[[gnu::always_inline]] inline void store(double* y, const Vec* sums) {
#pragma GCC unroll 8
  for (int v = 0; v < V; ++v) std::memcpy(y + 4 * v, &sums[v], sizeof(Vec));
}

inline void addRootOutputs(const RootedGraphs::View& g, const double* cellOut, int n, double* sum) {
  for (int r = 0; r < g.numRoots; ++r) {
    const double* o = cellOut + static_cast<std::size_t>(g.rootCell[r]) * n;
    for (int j = 0; j < n; ++j) sum[j] += o[j];
  }
}

// Every cell's output error zero, then each root's error added to its cell.
inline void seedRootErrors(const RootedGraphs::View& g, const double* rootDelta, int n, double* D) {
  std::fill(D, D + static_cast<std::size_t>(g.numCells) * n, 0.0);
  for (int r = 0; r < g.numRoots; ++r) {
    double* d = D + static_cast<std::size_t>(g.rootCell[r]) * n;
    for (int j = 0; j < n; ++j) d[j] += rootDelta[j];
  }
}

// From the error d at a cell's outputs o (hidden outputs h): the output
// layer's gradients, and the error at the hidden units' sums into dH.
inline void backOutputLayer(const double* o, const double* h, const double* d, const double* Wu, double* dWu,
                            double* dBu, double* dOut, double* dH, int H, int n) {
  for (int j = 0; j < n; ++j) dOut[j] = (1.0 - o[j] * o[j]) * d[j];
  for (int j = 0; j < n; ++j) {
    dBu[j] += dOut[j];
    addScaled(dWu + j * H, h, dOut[j], H);
  }
  for (int k = 0; k < H; ++k) dH[k] = 0.0;
  for (int j = 0; j < n; ++j) {
    addScaled(dH, Wu + j * H, dOut[j], H);
  }
  for (int k = 0; k < H; ++k) dH[k] = (1.0 - h[k] * h[k]) * dH[k];
}

}  // namespace

FastEval::FastEval(const NNt& mnn, int maxCells, bool childSums)
    : hidden_(mnn.nHidden),
      paddedHidden_(padded(mnn.nHidden)),
      outputs_(mnn.nOutputs),
      inputWidth_(mnn.lower->inputWidth),
      attributeWidth_(mnn.lower->attributeWidth),
      maxCells_(maxCells),
      childSums_(childSums) {
  const auto cells = static_cast<std::size_t>(std::max(maxCells, 0));
  hiddenOut_.assign(cells * paddedHidden_, 0.0);
  cellOut_.assign(cells * outputs_, 0.0);
  cellError_.assign(cells * outputs_, 0.0);
  context_.assign(static_cast<std::size_t>(inputWidth_ - attributeWidth_), 0.0);
  net_.assign(static_cast<std::size_t>(std::max(paddedHidden_, outputs_)), 0.0);
  outputError_.assign(static_cast<std::size_t>(outputs_), 0.0);
  hiddenError_.assign(static_cast<std::size_t>(hidden_), 0.0);
  sum_.assign(static_cast<std::size_t>(outputs_), 0.0);
  contextWeights_.assign(static_cast<std::size_t>(inputWidth_ - attributeWidth_) * paddedHidden_, 0.0);
  attributeWeights_.assign(static_cast<std::size_t>(attributeWidth_) * paddedHidden_, 0.0);
  upperWeights_.assign(static_cast<std::size_t>(hidden_) * outputs_, 0.0);
  bias_.assign(static_cast<std::size_t>(paddedHidden_), 0.0);
  childError_.assign(context_.size(), 0.0);
  runHidden_.assign(static_cast<std::size_t>(maxLevelRun) * paddedHidden_, 0.0);
  runOut_.assign(static_cast<std::size_t>(maxLevelRun) * outputs_, 0.0);
  blocks_.assign(context_.size() / static_cast<std::size_t>(outputs_ + 1) + 1, 0);
  if (childSums_ && context_.size() != static_cast<std::size_t>(bondBlocks * (outputs_ + 1)))
    fatal("FastEval: the per-atom network's contextual input does not hold one block per bond type\n");
}

void FastEval::transposeWeights(const NNt& mnn) {
  prepared_ = nullptr;
  const int H = hidden_, Hp = paddedHidden_, n = outputs_, A = attributeWidth_, width = inputWidth_;
  const double* Wl = mnn.lower->W.data();
  const double* Wu = mnn.upper->W.data();
  // The padding units' weights stay zero.
  for (int k = 0; k < H; ++k)
    for (int t = 0; t < width - A; ++t) contextWeights_[static_cast<std::size_t>(t) * Hp + k] = Wl[k * width + A + t];
  for (int k = 0; k < H; ++k)
    for (int a = 0; a < A; ++a) attributeWeights_[static_cast<std::size_t>(a) * Hp + k] = Wl[k * width + a];
  for (int j = 0; j < n; ++j)
    for (int k = 0; k < H; ++k) upperWeights_[static_cast<std::size_t>(k) * n + j] = Wu[j * H + k];
  std::copy(mnn.lower->B.begin(), mnn.lower->B.begin() + H, bias_.begin());
}

void FastEval::checkShape(const NNt& mnn, const RootedGraphs::View& g) const {
  if (mnn.nHidden != hidden_ || mnn.nOutputs != outputs_ || mnn.lower->inputWidth != inputWidth_ ||
      mnn.lower->attributeWidth != attributeWidth_ || g.numCells > maxCells_)
    fatal("FastEval: network or molecule larger than the evaluator was built for\n");
}

__attribute__((always_inline)) inline int FastEval::gatherContext(const RootedGraphs::View& g, int u, double* ctx) {
  const int n = outputs_;
  const int first = g.childStart[u];
  const int c = g.childStart[u + 1] - first;
  for (int i = 0; i < c; ++i) {
    const double* childOut = cellOut_.data() + static_cast<std::size_t>(g.childCell[first + i]) * n;
    std::copy(childOut, childOut + n, ctx + i * (n + 1));
    ctx[i * (n + 1) + n] = static_cast<double>(g.childBond[first + i]);
  }
  return c * (n + 1);
}

// The network sizes of the demo and of common runs get loops of fixed length,
// which the compiler unrolls; any other size runs the same code with run-time sizes.
void FastEval::forwardMNN(const NNt& mnn, const RootedGraphs::View& g, double* sum) {
  checkShape(mnn, g);
  // Weights change between molecules in training; a transposed copy per molecule
  // costs one read of them and lets each input update all unit sums at once.
  transposeWeights(mnn);
  evaluate(mnn, g, sum);
}

void FastEval::prepare(const NNt& mnn) {
  transposeWeights(mnn);
  prepared_ = &mnn;
}

double FastEval::forwardPrepared(const NNt& mnn, NNt& onn, const RootedGraphs::View& g, const double* onnAttributes,
                                 double* descriptors) {
  if (prepared_ != &mnn) fatal("FastEval: forwardPrepared with a network other than the prepared one\n");
  checkShape(mnn, g);
  std::fill(sum_.begin(), sum_.end(), 0.0);
  evaluate(mnn, g, sum_.data());
  onn.forward(onnAttributes, sum_.data());
  if (descriptors != nullptr) std::copy(sum_.begin(), sum_.end(), descriptors);
  return onn.upper->output[0];
}

// The passes run as AVX-512 or AVX2 code where the processor has it. They only
// add and multiply lane by lane (no fused multiply-adds, no sums across lanes),
// so every build computes every number with the same operations in the same
// order: the same bits.
namespace {
FastEval::Builds builds;
}  // namespace

void FastEval::choose(const Builds& b) {
  builds = b;
  builds.levelRun = std::max(1, std::min(b.levelRun, maxLevelRun));
}

int FastEval::build() {
  static const int have = VectorTanh::haveAvx512() ? 512 : VectorTanh::haveAvx2() ? 256 : 0;
  return std::min(have, builds.widest);
}

void FastEval::evaluate(const NNt& mnn, const RootedGraphs::View& g, double* sum) {
  const int b = build();
  if (b >= 512)
    evaluateAvx512(mnn, g, sum);
  else if (b >= 256)
    evaluateAvx2(mnn, g, sum);
  else
    evaluatePortable(mnn, g, sum);
}

void FastEval::evaluatePortable(const NNt& mnn, const RootedGraphs::View& g, double* sum) {
  evaluateSizes<4>(mnn, g, sum);
}

void FastEval::backwardMNN(NNt& mnn, const RootedGraphs::View& g, const double* rootDelta) {
  checkShape(mnn, g);
  if (build() >= 256)
    backwardAvx2(mnn, g, rootDelta);
  else
    backwardPortable(mnn, g, rootDelta);
}

void FastEval::backwardPortable(NNt& mnn, const RootedGraphs::View& g, const double* rootDelta) {
  backwardSizes(mnn, g, rootDelta);
}

// The default network's hidden sums: four lanes per register in the AVX2
// build, eight in the AVX-512 one.
#if defined(__x86_64__) && defined(__GNUC__)
__attribute__((target("avx2"))) void FastEval::evaluateAvx2(const NNt& mnn, const RootedGraphs::View& g, double* sum) {
  evaluateSizes<4>(mnn, g, sum);
}
__attribute__((target("avx512f,avx512dq,avx512vl"))) void FastEval::evaluateAvx512(const NNt& mnn,
                                                                                   const RootedGraphs::View& g,
                                                                                   double* sum) {
  evaluateSizes<8>(mnn, g, sum);
}
__attribute__((target("avx2"))) void FastEval::backwardAvx2(NNt& mnn, const RootedGraphs::View& g,
                                                           const double* rootDelta) {
  backwardSizes(mnn, g, rootDelta);
}
#else
void FastEval::evaluateAvx2(const NNt& mnn, const RootedGraphs::View& g, double* sum) { evaluateSizes<4>(mnn, g, sum); }
void FastEval::evaluateAvx512(const NNt& mnn, const RootedGraphs::View& g, double* sum) {
  evaluateSizes<4>(mnn, g, sum);
}
void FastEval::backwardAvx2(NNt& mnn, const RootedGraphs::View& g, const double* rootDelta) {
  backwardSizes(mnn, g, rootDelta);
}
#endif

// Inlined into each build of the passes, so that each gets its own code.
template <int Lanes>
__attribute__((always_inline)) inline void FastEval::evaluateSizes(const NNt& mnn, const RootedGraphs::View& g,
                                                                    double* sum) {
  const bool fixed = builds.fixedSizes;
  if (extended(g)) {
    if (fixed && hidden_ == 15 && outputs_ == 15)
      forwardCellsExtended<15, 15>(mnn, g, sum);
    else if (fixed && paddedHidden_ == 16 && outputs_ == 20)
      forwardCellsBlocked<16 / Lanes, 5, Lanes>(mnn, g, sum);
    else
      forwardCellsExtended<0, 0>(mnn, g, sum);
    return;
  }
  if (fixed && hidden_ == 10 && outputs_ == 8)
    forwardCells<10, 8>(mnn, g, sum);
  else if (fixed && hidden_ == 16 && outputs_ == 8)
    forwardCells<16, 8>(mnn, g, sum);
  else
    forwardCells<0, 0>(mnn, g, sum);
}

__attribute__((always_inline)) inline void FastEval::backwardSizes(NNt& mnn, const RootedGraphs::View& g,
                                                                    const double* rootDelta) {
  const bool fixed = builds.fixedSizes;
  if (extended(g)) {
    if (fixed && hidden_ == 15 && outputs_ == 15)
      backwardCellsExtended<15, 15>(mnn, g, rootDelta);
    else if (fixed && hidden_ == 15 && outputs_ == 20)
      backwardCellsExtended<15, 20>(mnn, g, rootDelta);
    else
      backwardCellsExtended<0, 0>(mnn, g, rootDelta);
    return;
  }
  if (fixed && hidden_ == 10 && outputs_ == 8)
    backwardCells<10, 8>(mnn, g, rootDelta);
  else if (fixed && hidden_ == 16 && outputs_ == 8)
    backwardCells<16, 8>(mnn, g, rootDelta);
  else
    backwardCells<0, 0>(mnn, g, rootDelta);
}

int FastEval::schedule(const RootedGraphs::View& g) {
  const auto cells = static_cast<std::size_t>(g.numCells);
  if (level_.size() < cells) {
    level_.resize(cells);
    order_.resize(cells);
    levelStart_.resize(cells + 1);
  }
  int levels = 0;
  for (int u = 0; u < g.numCells; ++u) {
    int l = 0;
    for (int i = g.childStart[u]; i < g.childStart[u + 1]; ++i) l = std::max(l, level_[g.childCell[i]] + 1);
    level_[u] = l;
    levels = std::max(levels, l + 1);
  }
  std::fill(levelStart_.begin(), levelStart_.begin() + levels + 1, 0);
  for (int u = 0; u < g.numCells; ++u) ++levelStart_[level_[u] + 1];
  for (int l = 0; l < levels; ++l) levelStart_[l + 1] += levelStart_[l];
  for (int u = 0; u < g.numCells; ++u) order_[levelStart_[level_[u]]++] = u;
  for (int l = levels; l > 0; --l) levelStart_[l] = levelStart_[l - 1];
  levelStart_[0] = 0;
  return levels;
}

template <class HiddenSums, class OutputSums>
__attribute__((always_inline)) inline void FastEval::forwardLevels(const RootedGraphs::View& g, int Hp, int n,
                                                                    HiddenSums hiddenSums, OutputSums outputSums,
                                                                    double* sum) {
  const int levelRun = builds.levelRun;
  int levels = g.numLevels;
  const int* order = g.levelOrder;
  const int* start = g.levelStart;
  if (!builds.storedLevels) {
    levels = schedule(g);
    order = order_.data();
    start = levelStart_.data();
  }
  double* hidden = runHidden_.data();
  double* out = runOut_.data();
  for (int l = 0; l < levels; ++l)
    for (int first = start[l]; first < start[l + 1]; first += levelRun) {
      const int count = std::min(levelRun, start[l + 1] - first);
      const int* cells = order + first;
      hiddenSums(cells, count, hidden);
      VectorTanh::apply(hidden, hidden, count * Hp);
      for (int i = 0; i < count; ++i)
        std::copy(hidden + i * Hp, hidden + (i + 1) * Hp, hiddenOut_.data() + static_cast<std::size_t>(cells[i]) * Hp);
      outputSums(hidden, out, count);
      VectorTanh::apply(out, out, count * n);
      for (int i = 0; i < count; ++i)
        std::copy(out + i * n, out + (i + 1) * n, cellOut_.data() + static_cast<std::size_t>(cells[i]) * n);
    }
  addRootOutputs(g, cellOut_.data(), n, sum);
}

namespace {

// The output layer's sums of count cells: out = Bu + Wu h, from the H real ones
// of each cell's Hp hidden outputs (WuT: the output layer's weights transposed).
inline void outputLayer(const double* h, double* out, int count, const double* Bu, const double* WuT, int Hp, int H,
                        int n) {
  for (int i = 0; i < count; ++i) {
    double* o = out + i * n;
    const double* hi = h + i * Hp;
    for (int j = 0; j < n; ++j) o[j] = Bu[j];
    for (int k = 0; k < H; ++k) addScaled(o, WuT + static_cast<std::size_t>(k) * n, hi[k], n);
  }
}

}  // namespace

template <int HiddenT, int OutputsT>
__attribute__((always_inline)) inline void FastEval::forwardCells(const NNt& mnn, const RootedGraphs::View& g, double* sum) {
  const int H = HiddenT > 0 ? HiddenT : hidden_, n = OutputsT > 0 ? OutputsT : outputs_;
  const int Hp = HiddenT > 0 ? padded(HiddenT) : paddedHidden_;
  const int width = inputWidth_;
  const double* Wl = mnn.lower->W.data();
  const double* Bl = mnn.lower->B.data();
  const double* Bu = mnn.upper->B.data();
  const double* WcT = contextWeights_.data();
  const double* WuT = upperWeights_.data();
  // Hidden units: bias, the element's weight, then the filled slots in order
  // (each child's outputs, then its bond type); the dense sum adds the same
  // terms in this order, and only zeros besides. The hidden sums run over
  // whole vectors: the padding units sum zeros.
  const auto cellSums = [&](int u, double* into) __attribute__((always_inline)) {
    // Sums of fixed size live in a local array, which the compiler keeps in
    // registers across the whole input loop; other sizes use the member buffer.
    double local[HiddenT > 0 ? padded(HiddenT) : 1];
    double* net = HiddenT > 0 ? local : into;
    const int a = g.attribute[u];
    for (int k = 0; k < H; ++k) net[k] = a >= 0 ? Bl[k] + Wl[k * width + a] : Bl[k];
    for (int k = H; k < Hp; ++k) net[k] = 0.0;
    const int first = g.childStart[u];
    const int c = g.childStart[u + 1] - first;
    const double* w = WcT;
    for (int i = 0; i < c; ++i) {
      const double* x = cellOut_.data() + static_cast<std::size_t>(g.childCell[first + i]) * n;
      for (int j = 0; j < n; ++j, w += Hp) addScaled(net, w, x[j], Hp);
      addScaled(net, w, static_cast<double>(g.childBond[first + i]), Hp);
      w += Hp;
    }
    if (HiddenT > 0) std::copy(net, net + Hp, into);
  };
  const auto hiddenSums = [&](const int* cells, int count, double* hidden) __attribute__((always_inline)) {
    for (int i = 0; i < count; ++i) cellSums(cells[i], hidden + i * Hp);
  };
  const auto outputSums = [&](const double* h, double* out, int count) __attribute__((always_inline)) { outputLayer(h, out, count, Bu, WuT, Hp, H, n); };
  forwardLevels(g, Hp, n, hiddenSums, outputSums, sum);
}

template <int HiddenT, int OutputsT>
__attribute__((always_inline)) inline void FastEval::backwardCells(NNt& mnn, const RootedGraphs::View& g, const double* rootDelta) {
  const int H = HiddenT > 0 ? HiddenT : hidden_, n = OutputsT > 0 ? OutputsT : outputs_;
  const int A = attributeWidth_, width = inputWidth_;
  Layer& lower = *mnn.lower;
  Layer& upper = *mnn.upper;
  const double* Wl = lower.W.data();
  const double* Wu = upper.W.data();
  double* dWl = lower.dW.data();
  double* dBl = lower.dB.data();
  double* dWu = upper.dW.data();
  double* dBu = upper.dB.data();
  double* D = cellError_.data();
  seedRootErrors(g, rootDelta, n, D);
  // Errors of fixed size live in local arrays the compiler can keep in registers.
  double dOutLocal[OutputsT > 0 ? OutputsT : 1], dHLocal[HiddenT > 0 ? HiddenT : 1];
  double* dOut = OutputsT > 0 ? dOutLocal : outputError_.data();
  double* dH = HiddenT > 0 ? dHLocal : hiddenError_.data();
  const double* ctx = context_.data();
  // Parents come after their children: in reverse order every cell has received
  // the error of all its parents before it passes its own on.
  for (int u = g.numCells - 1; u >= 0; --u) {
    const double* o = cellOut_.data() + static_cast<std::size_t>(u) * n;
    const double* h = hiddenOut_.data() + static_cast<std::size_t>(u) * paddedHidden_;
    const double* d = D + static_cast<std::size_t>(u) * n;
    backOutputLayer(o, h, d, Wu, dWu, dBu, dOut, dH, H, n);

    const int filled = gatherContext(g, u, context_.data());
    const int a = g.attribute[u];
    for (int k = 0; k < H; ++k) {
      dBl[k] += dH[k];
      double* row = dWl + k * width;
      if (a >= 0) row[a] += dH[k];
      addScaled(row + A, ctx, dH[k], filled);
    }
    if (filled == 0) continue;
    // Error at the filled slots, units in order as the per-visit pass adds them.
    double* e = childError_.data();
    for (int t = 0; t < filled; ++t) e[t] = 0.0;
    for (int k = 0; k < H; ++k) {
      addScaled(e, Wl + k * width + A, dH[k], filled);
    }
    const int first = g.childStart[u];
    const int c = g.childStart[u + 1] - first;
    for (int i = 0; i < c; ++i) {
      double* childError = D + static_cast<std::size_t>(g.childCell[first + i]) * n;
      for (int j = 0; j < n; ++j) childError[j] += e[i * (n + 1) + j];
    }
  }
}

__attribute__((always_inline)) inline int FastEval::gatherBlocks(const RootedGraphs::View& g, int u, double* ctx,
                                                                  int* blocks) {
  const int n = outputs_, stride = outputs_ + 1;
  const int first = g.childStart[u];
  const int c = g.childStart[u + 1] - first;
  if (!childSums_) {
    for (int i = 0; i < c; ++i) blocks[i] = i;
    gatherContext(g, u, ctx);
    return c;
  }
  bool present[bondBlocks] = {false, false, false, false};
  std::fill(ctx, ctx + bondBlocks * stride, 0.0);
  for (int i = 0; i < c; ++i) {
    const int b = bondBlock(g.childBond[first + i]);
    const double* childOut = cellOut_.data() + static_cast<std::size_t>(g.childCell[first + i]) * n;
    double* block = ctx + b * stride;
    for (int j = 0; j < n; ++j) block[j] += childOut[j];
    block[n] += 1.0;
    present[b] = true;
  }
  int count = 0;
  for (int b = 0; b < bondBlocks; ++b)
    if (present[b]) blocks[count++] = b;
  return count;
}

template <int HiddenT, int OutputsT>
__attribute__((always_inline)) inline void FastEval::forwardCellsExtended(const NNt& mnn, const RootedGraphs::View& g, double* sum) {
  const int H = HiddenT > 0 ? HiddenT : hidden_, n = OutputsT > 0 ? OutputsT : outputs_;
  const int Hp = HiddenT > 0 ? padded(HiddenT) : paddedHidden_;
  const int stride = n + 1, A = g.attributesPerCell;
  const double* Bl = mnn.lower->B.data();
  const double* Bu = mnn.upper->B.data();
  const double* WcT = contextWeights_.data();
  const double* WaT = attributeWeights_.data();
  const double* WuT = upperWeights_.data();
  const double* ctx = context_.data();
  const auto cellSums = [&](int u, double* into) __attribute__((always_inline)) {
    double local[HiddenT > 0 ? padded(HiddenT) : 1];
    double* net = HiddenT > 0 ? local : into;
    const int* at = g.attribute + static_cast<std::size_t>(u) * A;
    for (int k = 0; k < H; ++k) net[k] = Bl[k];
    for (int k = H; k < Hp; ++k) net[k] = 0.0;
    for (int i = 0; i < A; ++i)
      if (at[i] >= 0) {
        const double* w = WaT + static_cast<std::size_t>(at[i]) * Hp;
        for (int k = 0; k < Hp; ++k) net[k] += w[k];
      }
    const int blocks = gatherBlocks(g, u);
    for (int i = 0; i < blocks; ++i) {
      const int offset = blocks_[i] * stride;
      const double* w = WcT + static_cast<std::size_t>(offset) * Hp;
      for (int t = 0; t < stride; ++t, w += Hp) addScaled(net, w, ctx[offset + t], Hp);
    }
    if (HiddenT > 0) std::copy(net, net + Hp, into);
  };
  const auto hiddenSums = [&](const int* cells, int count, double* hidden) __attribute__((always_inline)) {
    for (int i = 0; i < count; ++i) cellSums(cells[i], hidden + i * Hp);
  };
  const auto outputSums = [&](const double* h, double* out, int count) __attribute__((always_inline)) { outputLayer(h, out, count, Bu, WuT, Hp, H, n); };
  forwardLevels(g, Hp, n, hiddenSums, outputSums, sum);
}

// The extended pass with every cell's sums in registers: HV vectors of Lanes
// hidden sums (the padded hidden units), NV of four output sums (outputs_ =
// 4 NV). The terms are those of forwardCellsExtended, added in the same order.
// (Running the sums of two to four cells of a level side by side, each weight
// vector loaded once for all, measured 1-3% slower: most cells have no child
// or one bond type's block, and their sums do not share weights.)
template <int HV, int NV, int Lanes>
__attribute__((always_inline)) inline void FastEval::forwardCellsBlocked(const NNt& mnn, const RootedGraphs::View& g,
                                                                          double* sum) {
  constexpr int Hp = Lanes * HV, n = 4 * NV;
  typedef typename Vector<Lanes>::type Wide;
  const int H = hidden_, stride = n + 1, A = g.attributesPerCell;
  const double* Bu = mnn.upper->B.data();
  const double* WcT = contextWeights_.data();
  const double* WaT = attributeWeights_.data();
  const double* WuT = upperWeights_.data();
  const double* ctx = context_.data();
  const auto cellSums = [&](int u, double* h) __attribute__((always_inline)) {
    Wide net[HV];
#pragma GCC unroll 4
    for (int v = 0; v < HV; ++v) net[v] = Vector<Lanes>::load(bias_.data() + Lanes * v);
    const int* at = g.attribute + static_cast<std::size_t>(u) * A;
    for (int i = 0; i < A; ++i)
      if (at[i] >= 0) {
        const double* w = WaT + static_cast<std::size_t>(at[i]) * Hp;
#pragma GCC unroll 4
        for (int v = 0; v < HV; ++v) net[v] += Vector<Lanes>::load(w + Lanes * v);
      }
    const int blocks = gatherBlocks(g, u);
    for (int i = 0; i < blocks; ++i) {
      const int offset = blocks_[i] * stride;
      const double* w = WcT + static_cast<std::size_t>(offset) * Hp;
      for (int t = 0; t < stride; ++t, w += Hp) {
        const double x = ctx[offset + t];
#pragma GCC unroll 4
        for (int v = 0; v < HV; ++v) net[v] += Vector<Lanes>::load(w + Lanes * v) * x;
      }
    }
#pragma GCC unroll 4
    for (int v = 0; v < HV; ++v) std::memcpy(h + Lanes * v, &net[v], sizeof(Wide));
  };
  const auto hiddenSums = [&](const int* cells, int count, double* h) __attribute__((always_inline)) {
    for (int i = 0; i < count; ++i) cellSums(cells[i], h + i * Hp);
  };
  const auto outputSums = [&](const double* h, double* out, int count) __attribute__((always_inline)) {
    for (int i = 0; i < count; ++i) {
      const double* hi = h + i * Hp;
      Vec a[NV];
#pragma GCC unroll 8
      for (int v = 0; v < NV; ++v) a[v] = load(Bu + 4 * v);
      for (int k = 0; k < H; ++k) {
        const double* w = WuT + static_cast<std::size_t>(k) * n;
        const double x = hi[k];
#pragma GCC unroll 8
        for (int v = 0; v < NV; ++v) a[v] += load(w + 4 * v) * x;
      }
      store<NV>(out + i * n, a);
    }
  };
  forwardLevels(g, Hp, n, hiddenSums, outputSums, sum);
}

template <int HiddenT, int OutputsT>
__attribute__((always_inline)) inline void FastEval::backwardCellsExtended(NNt& mnn, const RootedGraphs::View& g, const double* rootDelta) {
  const int H = HiddenT > 0 ? HiddenT : hidden_, n = OutputsT > 0 ? OutputsT : outputs_;
  const int A0 = attributeWidth_, width = inputWidth_, stride = n + 1, A = g.attributesPerCell;
  Layer& lower = *mnn.lower;
  Layer& upper = *mnn.upper;
  const double* Wl = lower.W.data();
  const double* Wu = upper.W.data();
  double* dWl = lower.dW.data();
  double* dBl = lower.dB.data();
  double* dWu = upper.dW.data();
  double* dBu = upper.dB.data();
  double* D = cellError_.data();
  seedRootErrors(g, rootDelta, n, D);
  double dOutLocal[OutputsT > 0 ? OutputsT : 1], dHLocal[HiddenT > 0 ? HiddenT : 1];
  double* dOut = OutputsT > 0 ? dOutLocal : outputError_.data();
  double* dH = HiddenT > 0 ? dHLocal : hiddenError_.data();
  const double* ctx = context_.data();
  double* e = childError_.data();
  for (int u = g.numCells - 1; u >= 0; --u) {
    const double* o = cellOut_.data() + static_cast<std::size_t>(u) * n;
    const double* h = hiddenOut_.data() + static_cast<std::size_t>(u) * paddedHidden_;
    const double* d = D + static_cast<std::size_t>(u) * n;
    backOutputLayer(o, h, d, Wu, dWu, dBu, dOut, dH, H, n);

    const int* at = g.attribute + static_cast<std::size_t>(u) * A;
    const int blocks = gatherBlocks(g, u);
    for (int k = 0; k < H; ++k) {
      dBl[k] += dH[k];
      double* row = dWl + k * width;
      for (int i = 0; i < A; ++i)
        if (at[i] >= 0) row[at[i]] += dH[k];
      for (int i = 0; i < blocks; ++i) {
        const int offset = blocks_[i] * stride;
        addScaled(row + A0 + offset, ctx + offset, dH[k], stride);
      }
    }
    if (blocks == 0) continue;
    for (int i = 0; i < blocks; ++i) {
      const int offset = blocks_[i] * stride;
      for (int t = 0; t < n; ++t) e[offset + t] = 0.0;
      for (int k = 0; k < H; ++k) addScaled(e + offset, Wl + k * width + A0 + offset, dH[k], n);
    }
    const int first = g.childStart[u];
    const int c = g.childStart[u + 1] - first;
    for (int i = 0; i < c; ++i) {
      const int offset = (childSums_ ? bondBlock(g.childBond[first + i]) : i) * stride;
      double* childError = D + static_cast<std::size_t>(g.childCell[first + i]) * n;
      for (int j = 0; j < n; ++j) childError[j] += e[offset + j];
    }
  }
}

double FastEval::forward(const NNt& mnn, NNt& onn, const RootedGraphs::View& g,
                         const double* onnAttributes, double* descriptors) {
  std::fill(sum_.begin(), sum_.end(), 0.0);
  forwardMNN(mnn, g, sum_.data());
  onn.forward(onnAttributes, sum_.data());
  if (descriptors != nullptr) std::copy(sum_.begin(), sum_.end(), descriptors);
  return onn.upper->output[0];
}

double FastEval::trainStep(NNt& mnn, NNt& onn, const RootedGraphs::View& g, const OutputLoss& loss,
                           const double* labels, double logP, int properties, double* onnAttributes) {
  std::fill(sum_.begin(), sum_.end(), 0.0);
  forwardMNN(mnn, g, sum_.data());
  if (properties == 1) onnAttributes[0] = logP;
  onn.forward(onnAttributes, sum_.data());
  onnError_.resize(static_cast<std::size_t>(onn.nOutputs));
  loss.outputError(onn.upper->output.data(), labels, onnError_.data());
  onn.backwardFromOutputError(onnError_.data());
  onn.gradient(onnAttributes, sum_.data(), labels);
  backwardMNN(mnn, g, onn.inputDelta.data() + onn.attributeWidth);
  return onn.upper->output[0];
}

namespace {

// One cell's one-hot inputs and contextual inputs as the passes multiply them.
void cellInputs(const RootedGraphs::View& g, int u, int outputs, bool childSums, double& attributes, double& context) {
  attributes = 0;
  for (int i = 0; i < g.attributesPerCell; ++i)
    if (g.attribute[static_cast<std::size_t>(u) * g.attributesPerCell + i] >= 0) ++attributes;
  const int first = g.childStart[u], c = g.childStart[u + 1] - first;
  int slots = c;
  if (childSums) {
    bool present[FastEval::bondBlocks] = {false, false, false, false};
    for (int i = 0; i < c; ++i) present[FastEval::bondBlock(g.childBond[first + i])] = true;
    slots = 0;
    for (bool p : present) slots += p ? 1 : 0;
  }
  context = static_cast<double>(slots) * (outputs + 1);
}

}  // namespace

FastEval::Work FastEval::forwardWork(const RootedGraphs::View& g, int hidden, int outputs, bool childSums) {
  Work w;
  const double H = hidden, n = outputs;
  for (int u = 0; u < g.numCells; ++u) {
    double attributes = 0, context = 0;
    cellInputs(g, u, outputs, childSums, attributes, context);
    w.multiplyAdds += H * (attributes + context) + n * H;
    w.tanhs += H + n;
  }
  w.multiplyAdds += g.numRoots * n;
  return w;
}

FastEval::Work FastEval::backwardWork(const RootedGraphs::View& g, int hidden, int outputs, bool childSums) {
  Work w;
  const double H = hidden, n = outputs;
  for (int u = 0; u < g.numCells; ++u) {
    double attributes = 0, context = 0;
    cellInputs(g, u, outputs, childSums, attributes, context);
    // Output and hidden errors, both gradients, the hidden error and the child errors.
    w.multiplyAdds += n + 3 * n * H + H + H * (1 + attributes + context) + context / (n + 1) * n * H;
  }
  w.multiplyAdds += g.numRoots * n;
  return w;
}
