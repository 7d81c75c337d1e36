// Reference (per-visit) against fast evaluation on whole data sets: one training
// epoch, prediction throughput, a cost model of the fast path from counted
// multiply-adds and tanh evaluations times unit costs measured here, and memory.
// Usage: fastBench ESOL_FILE [EXPLICIT_H_FILE] [SYNTHETIC_COUNT] [OPTIONS_FILE [KEPT_EPOCH]]
// ESOL_FILE may be any data set file (its figures are headed by its path); the
// synthetic set repeats its records.
// OPTIONS_FILE: a model's myOptions (its network sizes and inputs) instead of the demo's;
// KEPT_EPOCH: that seed model's weights of this kept epoch instead of seeded ones.
#include <unistd.h>
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "DataSet.h"
#include "benchSupport.h"
#include "FastEval.h"
#include "FastPath.h"
#include "General.h"
#include "Tarnel.h"
#include "VectorTanh.h"
#include "myOptions.h"

namespace {

using benchSupport::Clock;
using benchSupport::parse;
using benchSupport::quietly;
using benchSupport::secondsSince;

// Kilobytes of a /proc/self/status line (VmRSS, VmHWM).
double statusKiB(const std::string& key) {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line))
    if (line.compare(0, key.size(), key) == 0) return std::stod(line.substr(key.size() + 1));
  return 0;
}

// The demo's default options (examples/esol_train_predict.sh).
myOptions demoOptions() {
  myOptions o;
  o.classes = 1;
  o.ONN_OUTPUTS_NUMBER = 1;
  o.ONN_HIDDEN_UNITS = 10;
  o.MNN_OUTPUTS_NUMBER = 8;
  o.MNN_HIDDEN_UNITS = 10;
  o.seed = 7;
  o.epsilon = 0.02;
  o.nEpochs = 1;
  o.batchBlocks = 4;
  o.folds = 1;
  o.epsilonMin = 0.001;
  o.epsEpoch = 1;
  o.properties = 1;
  return o;
}

// One epoch as the training loop runs it, from the model's seeded weights;
// checkpoint(p), if given, is called before molecule p and once at the end (p = T).
template <typename Checkpoint>
double epochSeconds(Tarnel& model, const std::vector<Molecule*>& molecules, Checkpoint checkpoint) {
  return benchSupport::timedEpoch(model, molecules, [&] {
    model.ONN->updateWeightsClipped(0.02);
    model.MNN->updateWeightsClipped(0.02);
  }, checkpoint);
}

double epochSeconds(Tarnel& model, const std::vector<Molecule*>& molecules) {
  return epochSeconds(model, molecules, [](int) {});
}

// Seconds per prediction pass over all molecules (repeated until about `budget` s).
// With the fast path open, as tarnel predict runs it: the network's weights made
// ready once per block of 64 molecules.
double predictionSeconds(Tarnel& model, const std::vector<Molecule*>& molecules, double budget) {
  double attributes[1] = {0.0};
  double checksum = 0;
  int passes = 0;
  const int count = static_cast<int>(molecules.size()), block = 64;
  std::vector<double> logP(molecules.size()), outputs(block);
  for (std::size_t m = 0; m < molecules.size(); ++m) logP[m] = molecules[m]->logP;
  const auto start = Clock::now();
  do {
    if (model.fastPath) {
      for (int first = 0; first < count; first += block) {
        const int n = std::min(block, count - first);
        model.fastPath->forwardBatch(model.view(), first, n, logP.data() + first, outputs.data());
        for (int i = 0; i < n; ++i) checksum += outputs[i];
      }
    } else {
      for (Molecule* m : molecules) {
        attributes[0] = m->logP;
        checksum += model.forward(m, attributes, nullptr);
      }
    }
    ++passes;
  } while (secondsSince(start) < budget);
  if (!std::isfinite(checksum)) std::cout << "(non-finite outputs)\n";
  return secondsSince(start) / passes;
}

// Unit costs of the two kinds of arithmetic the fast path must do, each at the
// best rate this machine reaches: multiply-adds into independent per-unit sums
// over weights in cache (contiguous, so the compiler may vectorise), and the
// fast path's tanh on the network's own sums.

// Peak multiply-add rate: eight independent sums held in registers over
// arrays in cache, the best shape the per-unit sums of a layer can take.
double multiplyAddSeconds() {
  std::vector<double> a(512), b(512);
  for (size_t i = 0; i < a.size(); ++i) {
    a[i] = std::sin(0.37 * static_cast<double>(i)) * 1e-3;
    b[i] = std::cos(0.11 * static_cast<double>(i));
  }
  double s[8] = {0, 0, 0, 0, 0, 0, 0, 0};
  const long repetitions = 20000;
  const auto start = Clock::now();
  for (long r = 0; r < repetitions; ++r) {
    double s0 = s[0], s1 = s[1], s2 = s[2], s3 = s[3], s4 = s[4], s5 = s[5], s6 = s[6], s7 = s[7];
    for (size_t i = 0; i < a.size(); i += 8) {
      s0 += a[i] * b[i];
      s1 += a[i + 1] * b[i + 1];
      s2 += a[i + 2] * b[i + 2];
      s3 += a[i + 3] * b[i + 3];
      s4 += a[i + 4] * b[i + 4];
      s5 += a[i + 5] * b[i + 5];
      s6 += a[i + 6] * b[i + 6];
      s7 += a[i + 7] * b[i + 7];
    }
    s[0] = s0, s[1] = s1, s[2] = s2, s[3] = s3, s[4] = s4, s[5] = s5, s[6] = s6, s[7] = s7;
    b[static_cast<size_t>(r) % b.size()] += 1e-12;  // keeps the loop from being hoisted
  }
  const double seconds = secondsSince(start) / (static_cast<double>(repetitions) * static_cast<double>(a.size()));
  if (s[0] + s[1] + s[2] + s[3] + s[4] + s[5] + s[6] + s[7] == 12345.678) std::cout << s[0];
  return seconds;
}

// The same rate as the network's AVX2 passes reach it at best: eight vectors of
// sums in registers, each input broadcast and multiplied by a vector of weights
// in cache, multiplication and addition apart (no fused multiply-add, as the
// passes). Zero where the processor has no AVX2.
#if defined(__x86_64__) && defined(__GNUC__)
__attribute__((target("avx2"))) double multiplyAddSecondsAvx2() {
  if (!VectorTanh::haveAvx2()) return 0;
  std::vector<double> w(512), x(64);
  for (size_t i = 0; i < w.size(); ++i) w[i] = std::sin(0.37 * static_cast<double>(i)) * 1e-3;
  for (size_t i = 0; i < x.size(); ++i) x[i] = std::cos(0.11 * static_cast<double>(i));
  __m256d s[8];
  for (__m256d& v : s) v = _mm256_setzero_pd();
  const long repetitions = 20000;
  const auto start = Clock::now();
  for (long r = 0; r < repetitions; ++r) {
    for (size_t i = 0; i < w.size(); i += 32) {
      const __m256d input = _mm256_set1_pd(x[(i / 32 + static_cast<size_t>(r)) % x.size()]);
      for (int j = 0; j < 8; ++j) s[j] = _mm256_add_pd(s[j], _mm256_mul_pd(_mm256_loadu_pd(&w[i + 4 * j]), input));
    }
    w[static_cast<size_t>(r) % w.size()] += 1e-12;  // keeps the loop from being hoisted
  }
  const double seconds = secondsSince(start) / (static_cast<double>(repetitions) * static_cast<double>(w.size()));
  // Every sum is read, or the compiler drops the ones that are not.
  __m256d all = s[0];
  for (int j = 1; j < 8; ++j) all = _mm256_add_pd(all, s[j]);
  double total[4];
  _mm256_storeu_pd(total, all);
  if (total[0] == 12345.678) std::cout << total[0];
  return seconds;
}

// The same with eight lanes per register, as the AVX-512 build of the passes
// runs the hidden sums. Zero where the processor has no AVX-512.
__attribute__((target("avx512f"))) double multiplyAddSecondsAvx512() {
  if (!VectorTanh::haveAvx512()) return 0;
  std::vector<double> w(1024), x(64);
  for (size_t i = 0; i < w.size(); ++i) w[i] = std::sin(0.37 * static_cast<double>(i)) * 1e-3;
  for (size_t i = 0; i < x.size(); ++i) x[i] = std::cos(0.11 * static_cast<double>(i));
  __m512d s[8];
  for (__m512d& v : s) v = _mm512_setzero_pd();
  const long repetitions = 20000;
  const auto start = Clock::now();
  for (long r = 0; r < repetitions; ++r) {
    for (size_t i = 0; i < w.size(); i += 64) {
      const __m512d input = _mm512_set1_pd(x[(i / 64 + static_cast<size_t>(r)) % x.size()]);
      for (int j = 0; j < 8; ++j) s[j] = _mm512_add_pd(s[j], _mm512_mul_pd(_mm512_loadu_pd(&w[i + 8 * j]), input));
    }
    w[static_cast<size_t>(r) % w.size()] += 1e-12;  // keeps the loop from being hoisted
  }
  const double seconds = secondsSince(start) / (static_cast<double>(repetitions) * static_cast<double>(w.size()));
  __m512d all = s[0];
  for (int j = 1; j < 8; ++j) all = _mm512_add_pd(all, s[j]);
  double total[8];
  _mm512_storeu_pd(total, all);
  if (total[0] == 12345.678) std::cout << total[0];
  return seconds;
}
#else
double multiplyAddSecondsAvx2() { return 0; }
double multiplyAddSecondsAvx512() { return 0; }
#endif

// The fast path's tanh on the given values, 320 at a time (whole vectors, its
// best rate; the passes call it on the hidden or output sums of a run of cells
// of one level, 16 or 20 per cell).
double tanhSeconds(const std::vector<double>& values) {
  const int width = 320;
  std::vector<double> in(values), out(values.size());
  const int repetitions = static_cast<int>(4e6 / static_cast<double>(values.size())) + 1;
  const int n = static_cast<int>(values.size());
  double sink = 0;
  const auto start = Clock::now();
  for (int r = 0; r < repetitions; ++r) {
    in[static_cast<size_t>(r) % in.size()] += 1e-12;  // keeps the loop from being hoisted
    for (int i = 0; i + width <= n; i += width) VectorTanh::apply(in.data() + i, out.data() + i, width);
    sink += out[static_cast<size_t>(r) % out.size()];
  }
  const double seconds =
      secondsSince(start) / (static_cast<double>(repetitions) * static_cast<double>(n / width * width));
  if (sink == 12345.678) std::cout << sink;
  return seconds;
}

// The shortest of three timings: the machine may be shared.
template <typename Timing>
double bestOfThree(Timing timing) {
  double best = timing();
  for (int k = 0; k < 2; ++k) best = std::min(best, timing());
  return best;
}

std::string readFile(const std::string& path) {
  std::ifstream in(path);
  if (!in) fatal("cannot open " + path + "\n");
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The records of a data set file (everything after its count line), one string each.
std::vector<std::string> records(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  std::string line, record;
  std::getline(in, line);
  bool afterEnd = false;
  while (std::getline(in, line)) {
    record += line + "\n";
    if (afterEnd) {
      out.push_back(record);
      record.clear();
      afterEnd = false;
    } else if (line.compare(0, 6, "M  END") == 0) {
      afterEnd = true;
    }
  }
  return out;
}

// Arguments the per-atom network's tanh really gets with the model's current
// weights: the hidden and output sums of the last visit of the reference pass
// of up to `count` molecules.
std::vector<double> tanhArguments(Tarnel& model, const std::vector<Molecule*>& molecules, size_t count) {
  std::vector<double> values;
  double attributes[1] = {0.0};
  for (size_t m = 0; m < molecules.size() && m < count; ++m) {
    attributes[0] = molecules[m]->logP;
    model.forward(molecules[m], attributes, nullptr);
    for (const Layer* layer : {model.MNN->lower.get(), model.MNN->upper.get()})
      values.insert(values.end(), layer->net.begin(), layer->net.end());
  }
  return values;
}

// Weights and biases of both networks, to be put back later.
struct WeightSnapshot {
  std::vector<std::vector<double>> values;
};

std::vector<Layer*> layersOf(Tarnel& model) {
  return {model.MNN->lower.get(), model.MNN->upper.get(), model.ONN->lower.get(), model.ONN->upper.get()};
}

WeightSnapshot snapshot(Tarnel& model) {
  WeightSnapshot s;
  for (Layer* layer : layersOf(model)) {
    s.values.push_back(layer->W);
    s.values.push_back(layer->B);
  }
  return s;
}

void restore(Tarnel& model, const WeightSnapshot& s) {
  size_t i = 0;
  for (Layer* layer : layersOf(model)) {
    layer->W = s.values[i++];
    layer->B = s.values[i++];
  }
}

// tanh's cost depends on its argument: a few nanoseconds more once training
// has spread the sums beyond the small values of the seeded weights (other code
// paths, less predictable branches). An epoch is priced at the mean cost over
// arguments taken at five points of it (its weights at 0, 1/4, 1/2, 3/4 and all
// of its molecules), a prediction pass at the cost with the weights it ran with
// (those at the end of the epoch).
struct TanhPrices {
  double seeded = 0, epoch = 0, trained = 0;  // seconds
};

// The arguments the fast path's tanh gets in a prediction pass over up to
// `count` molecules with the model's current weights.
std::vector<double> fastTanhArguments(Tarnel& model, const std::vector<Molecule*>& molecules, size_t count) {
  std::vector<double> values;
  VectorTanh::keepArguments(&values);
  double attributes[1] = {0.0};
  for (size_t m = 0; m < molecules.size() && m < count; ++m) {
    attributes[0] = molecules[m]->logP;
    model.forward(molecules[m], attributes, nullptr);
  }
  VectorTanh::keepArguments(nullptr);
  return values;
}

double shareBelowSplit(const std::vector<double>& values) {
  double below = 0;
  for (double x : values) below += std::fabs(x) < 0.55 ? 1 : 0;
  return values.empty() ? 0 : below / static_cast<double>(values.size());
}

TanhPrices tanhPrices(Tarnel& model, const std::vector<Molecule*>& molecules) {
  if (model.options.changesNodeInputs()) {
    // No reference pass: the sums come from the fast path itself, with the
    // weights the prediction pass runs with. The AVX-512 build's cost depends
    // on how many lie below the split of its two formulas.
    const std::vector<double> arguments = fastTanhArguments(model, molecules, 500);
    const double best = bestOfThree([&] { return tanhSeconds(arguments); });
    std::printf("tanh arguments of a prediction pass: %.1f%% below the split of the two formulas (|x| < 0.55)\n",
                100 * shareBelowSplit(arguments));
    return {best, best, best};
  }
  std::vector<WeightSnapshot> points;
  const int T = static_cast<int>(molecules.size());
  const auto checkpoint = [&](int p) {
    while (points.size() < 5 && p >= static_cast<long>(points.size()) * T / 4) points.push_back(snapshot(model));
  };
  quietly([&] { return epochSeconds(model, molecules, checkpoint); });
  // The reference pass gives the sums: the fast path is set aside meanwhile.
  std::unique_ptr<FastPath> fast = std::move(model.fastPath);
  TanhPrices prices;
  for (size_t k = 0; k < points.size(); ++k) {
    restore(model, points[k]);
    const std::vector<double> arguments = tanhArguments(model, molecules, 500);
    const double best = bestOfThree([&] { return tanhSeconds(arguments); });
    prices.epoch += best / static_cast<double>(points.size());
    if (k == 0) prices.seeded = best;
    prices.trained = best;
  }
  model.fastPath = std::move(fast);
  return prices;
}

// A kept epoch's weights from a model directory (ONN<epoch>, MNN<epoch>), or
// none: the networks keep their seeded weights.
struct TrainedWeights {
  std::string onn, mnn, where;
};

// dataKiB: what reading the data set added to the resident set.
void runSet(const std::string& name, DataSet& data, double dataKiB, bool withReference, const myOptions& options,
            const TrainedWeights& weights) {
  const std::vector<Molecule*> all = data.pointers();
  const int count = data.numMolecules;
  double atoms = 0;
  for (Molecule* m : all) atoms += m->numAtoms;
  const std::string dir =
      (std::filesystem::temp_directory_path() / ("tarnel-bench-" + std::to_string(getpid()))).string();
  std::filesystem::create_directories(dir);
  auto model = quietly([&] { return std::make_unique<Tarnel>(all.data(), options, count, dir, 0); });
  if (!weights.mnn.empty()) {
    std::istringstream onn(weights.onn), mnn(weights.mnn);
    model->ONN->read(onn, weights.where + " ONN");
    model->MNN->read(mnn, weights.where + " MNN");
    std::printf("weights: %s (prediction and the epoch start from them)\n", weights.where.c_str());
  }

  std::printf("\n== %s: %d molecules, %.1f atoms per molecule, MAX_CHILDREN %d, vocabulary %d\n",
              name.c_str(), count, atoms / count, model->MAX_CHILDREN, model->ATOM_NUMBER);
  const double rssBefore = statusKiB("VmRSS:");

  double referenceEpoch = 0, referencePredict = 0;
  if (withReference) {
    referenceEpoch = bestOfThree([&] { return quietly([&] { return epochSeconds(*model, all); }); });
    referencePredict = bestOfThree([&] { return predictionSeconds(*model, all, 0.5); });
  }

  const auto buildStart = Clock::now();
  auto scope = std::make_unique<FastScope>(*model, std::initializer_list<MoleculeList>{{all.data(), count}});
  const double buildSeconds = secondsSince(buildStart);
  const RootedGraphs& graphs = model->fastPath->graphs();
  const double rssAfter = statusKiB("VmRSS:");
  const double fastEpoch = bestOfThree([&] { return quietly([&] { return epochSeconds(*model, all); }); });
  const double fastPredict = bestOfThree([&] { return predictionSeconds(*model, all, 0.5); });
  // The same pass with each part of the batching and each build turned off in turn.
  struct Variant {
    const char* name;
    FastEval::Builds builds;
  };
  const Variant variants[] = {
      {"as run", {}},
      {"cells one at a time (runs of one cell)", {512, true, 1}},
      {"runs of at most 4 cells", {512, true, 4}},
      {"AVX2 build (passes and tanh)", {256, true, FastEval::maxLevelRun}},
      {"AVX2 build, cells one at a time", {256, true, 1}},
      {"portable build", {0, true, FastEval::maxLevelRun}},
  };
  std::printf("prediction by build (molecules/s, one network):");
  for (const Variant& v : variants) {
    FastEval::choose(v.builds);
    VectorTanh::choose(v.builds.widest);
    std::printf("%s %s %.0f", &v == variants ? "" : ";", v.name,
                count / bestOfThree([&] { return predictionSeconds(*model, all, 0.3); }));
  }
  std::printf("\n");
  FastEval::choose(FastEval::Builds());
  VectorTanh::choose(512);
  // The level order as RootedGraphs keeps it against sorted again in every
  // pass, in turn, the best of three rounds each: [stored][epoch, prediction].
  double levelSeconds[2][2] = {{1e300, 1e300}, {1e300, 1e300}};
  for (int round = 0; round < 3; ++round)
    for (const bool stored : {false, true}) {
      FastEval::Builds b;
      b.storedLevels = stored;
      FastEval::choose(b);
      double* best = levelSeconds[stored ? 1 : 0];
      best[0] = std::min(best[0], quietly([&] { return epochSeconds(*model, all); }));
      best[1] = std::min(best[1], predictionSeconds(*model, all, 0.3));
    }
  FastEval::choose(FastEval::Builds());
  std::printf("level order sorted in each pass -> stored: epoch %.2f -> %.2f us per molecule (%.3f); "
              "prediction %.0f -> %.0f molecules/s (%.3fx)\n",
              levelSeconds[0][0] / count * 1e6, levelSeconds[1][0] / count * 1e6,
              levelSeconds[1][0] / levelSeconds[0][0], count / levelSeconds[0][1], count / levelSeconds[1][1],
              levelSeconds[0][1] / levelSeconds[1][1]);
  const double portableMultiplyAdd = bestOfThree(multiplyAddSeconds);
  const double avx2MultiplyAdd = bestOfThree(multiplyAddSecondsAvx2);
  const double avx512MultiplyAdd = bestOfThree(multiplyAddSecondsAvx512);
  // The bound takes the machine's best rate.
  double multiplyAdd = portableMultiplyAdd;
  for (double rate : {avx2MultiplyAdd, avx512MultiplyAdd})
    if (rate > 0) multiplyAdd = std::min(multiplyAdd, rate);
  const TanhPrices tanhPrice = tanhPrices(*model, all);
  std::printf("unit costs (micro-kernels, now): multiply-add %.4f ns (portable build %.4f ns, AVX2 %.4f ns, AVX-512 "
              "%.4f ns), tanh %.2f ns (on the sums of the epoch's weights; %.2f ns at the seeded ones, %.2f ns at the "
              "trained ones)\n",
              multiplyAdd * 1e9, portableMultiplyAdd * 1e9, avx2MultiplyAdd * 1e9, avx512MultiplyAdd * 1e9,
              tanhPrice.epoch * 1e9,
              tanhPrice.seeded * 1e9, tanhPrice.trained * 1e9);

  FastEval::Work forward, backward;
  const int H = options.MNN_HIDDEN_UNITS, n = options.MNN_OUTPUTS_NUMBER;
  for (int m = 0; m < graphs.size(); ++m) {
    const FastEval::Work f = FastEval::forwardWork(graphs.molecule(m), H, n, options.childSums != 0);
    const FastEval::Work b = FastEval::backwardWork(graphs.molecule(m), H, n, options.childSums != 0);
    forward.multiplyAdds += f.multiplyAdds;
    forward.tanhs += f.tanhs;
    backward.multiplyAdds += b.multiplyAdds;
  }
  const double epochMacs = forward.multiplyAdds + backward.multiplyAdds;
  const double epochBound = epochMacs * multiplyAdd + forward.tanhs * tanhPrice.epoch;
  const double predictBound = forward.multiplyAdds * multiplyAdd + forward.tanhs * tanhPrice.trained;

  std::printf("per molecule: %.1f (root, node) pairs, %.1f per-visit evaluations, %.1f cells evaluated\n",
              graphs.pairs() / count, graphs.visits() / count, graphs.cells() / count);
  std::printf("orientation store: built once in %.3f s (%.2f us per molecule), %.0f bytes, %.0f bytes per molecule\n",
              buildSeconds, buildSeconds / count * 1e6, static_cast<double>(graphs.bytes()),
              static_cast<double>(graphs.bytes()) / count);
  if (withReference) {
    std::printf("training epoch:   reference %9.4f s   fast %9.4f s (%.2f us per molecule)   speed-up %6.1fx\n",
                referenceEpoch, fastEpoch, fastEpoch / count * 1e6, referenceEpoch / fastEpoch);
    std::printf("prediction:       reference %9.0f mol/s fast %9.0f mol/s speed-up %6.1fx\n",
                count / referencePredict, count / fastPredict, referencePredict / fastPredict);
  } else {
    std::printf("training epoch:   fast %9.4f s (%.2f us per molecule)\n", fastEpoch, fastEpoch / count * 1e6);
    std::printf("prediction:       fast %9.0f mol/s\n", count / fastPredict);
  }
  std::printf("cost model, epoch: %.3g multiply-adds x %.3g ns + %.3g tanh x %.3g ns = %.4f s; measured %.4f s = %.2fx the bound\n",
              epochMacs, multiplyAdd * 1e9, forward.tanhs, tanhPrice.epoch * 1e9, epochBound, fastEpoch,
              fastEpoch / epochBound);
  std::printf("cost model, prediction pass: bound %.4f s; measured %.4f s = %.2fx the bound\n", predictBound,
              fastPredict, fastPredict / predictBound);
  std::printf("memory: resident %.1f MiB, peak %.1f MiB; per molecule: molecules as read %.0f bytes, "
              "orientation store %.0f bytes (%.0f bytes of resident set while building)\n",
              statusKiB("VmRSS:") / 1024, statusKiB("VmHWM:") / 1024, dataKiB * 1024 / count,
              static_cast<double>(graphs.bytes()) / count, (rssAfter - rssBefore) * 1024 / count);
  scope.reset();
  model = quietly([&] { model.reset(); return std::unique_ptr<Tarnel>(); });
  std::filesystem::remove_all(dir);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::cerr << "usage: fastBench ESOL_FILE [EXPLICIT_H_FILE] [SYNTHETIC_COUNT] [OPTIONS_FILE [KEPT_EPOCH]]\n";
    return 1;
  }
  try {
    myOptions options = demoOptions();
    TrainedWeights weights;
    if (argc > 4) {
      std::istringstream text(readFile(argv[4]));
      options = quietly([&] { return myOptions(text); });
      options.nEpochs = 1;
    }
    if (argc > 5) {
      const std::string dir = std::filesystem::path(argv[4]).parent_path().string();
      weights = {readFile(dir + "/ONN" + argv[5]), readFile(dir + "/MNN" + argv[5]),
                 dir + ", kept epoch " + argv[5]};
    }
    std::printf("networks: MNN %d hidden, %d outputs; ONN %d hidden; children summed per bond type %s, atom "
                "inputs %s (%s)\n",
                options.MNN_HIDDEN_UNITS, options.MNN_OUTPUTS_NUMBER, options.ONN_HIDDEN_UNITS,
                options.childSums != 0 ? "on" : "off", options.atomInputs != 0 ? "on" : "off",
                argc > 4 ? argv[4] : "demo defaults");

    const std::string esolText = readFile(argv[1]);
    {
      const double before = statusKiB("VmRSS:");
      auto esol = parse(esolText, argv[1]);
      runSet(argv[1], *esol, statusKiB("VmRSS:") - before, !options.changesNodeInputs(), options, weights);
    }
    if (argc > 2 && std::string(argv[2]) != "-") {
      const std::string text = readFile(argv[2]);
      const double before = statusKiB("VmRSS:");
      auto explicitH = parse(text, argv[2]);
      runSet("ESOL with explicit hydrogens", *explicitH, statusKiB("VmRSS:") - before, !options.changesNodeInputs(),
             options, weights);
    }
    const int synthetic = argc > 3 ? std::stoi(argv[3]) : 100000;
    if (synthetic > 0) {
      // The bundled records repeated in turn until there are `synthetic` of them.
      const std::vector<std::string> bundled = records(esolText);
      std::string text = std::to_string(synthetic) + "\n";
      for (int i = 0; i < synthetic; ++i) text += bundled[static_cast<size_t>(i) % bundled.size()];
      const double before = statusKiB("VmRSS:");
      auto data = parse(text, "synthetic");
      const double dataKiB = statusKiB("VmRSS:") - before;
      std::string().swap(text);
      runSet("synthetic: ESOL records repeated to " + std::to_string(synthetic), *data, dataKiB, false, options,
             weights);
    }
  } catch (const Fatal& e) {
    std::cerr << e.message();
    return 1;
  }
  return 0;
}
