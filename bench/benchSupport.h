#pragma once
// What the benchmarks share: quiet calls into the talkative core, data sets
// read from text, and one training epoch timed as the training loop runs it.

#include <chrono>
#include <cmath>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "DataSet.h"
#include "General.h"
#include "Tarnel.h"

namespace benchSupport {

using Clock = std::chrono::steady_clock;

inline double secondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// Runs body with standard output swallowed (the model and reader are talkative).
template <typename Body>
auto quietly(Body body) {
  std::ostringstream sink;
  std::streambuf* saved = std::cout.rdbuf(sink.rdbuf());
  struct Restore {
    std::streambuf* saved;
    ~Restore() { std::cout.rdbuf(saved); }
  } restore{saved};
  return body();
}

// A data set from its text, targets normalised as training does.
inline std::unique_ptr<DataSet> parse(const std::string& text, const std::string& name) {
  std::istringstream in(text);
  auto data = quietly([&] { return std::make_unique<DataSet>(in, 1, name); });
  const std::vector<Molecule*> all = data->pointers();
  quietly([&] { data->normalizeTargets(all.data(), data->numMolecules); return 0; });
  return data;
}

// A data set file read and parsed as above; Fatal when it cannot be opened.
inline std::unique_ptr<DataSet> readDataSetFile(const std::string& path) {
  std::ifstream in(path);
  if (!in) fatal("cannot open " + path + "\n");
  std::ostringstream text;
  text << in.rdbuf();
  return parse(text.str(), path);
}

// One epoch as the training loop runs it, from the model's seeded weights:
// update() after every batchBlocks molecules and at the end; checkpoint(p) is
// called before molecule p and once at the end (p = T), outside the time.
template <typename Update, typename Checkpoint>
double timedEpoch(Tarnel& model, const std::vector<Molecule*>& molecules, Update update, Checkpoint checkpoint) {
  model.initWeights(model.options.seed);
  model.ONN->resetGradient();
  model.MNN->resetGradient();
  const int T = static_cast<int>(molecules.size());
  const std::vector<int> perm = Tarnel::shuffle(T, 5);
  double attributes[1] = {0.0};
  double checksum = 0;
  auto step = [&] {
    update();
    model.ONN->resetGradient();
    model.MNN->resetGradient();
  };
  const auto start = Clock::now();
  for (int p = 0; p < T; ++p) {
    checkpoint(p);
    checksum += model.trainStep(molecules[perm[p]], attributes);
    if (p > 0 && p % model.options.batchBlocks == 0) step();
  }
  step();
  const double seconds = secondsSince(start);
  checkpoint(T);
  if (!std::isfinite(checksum)) std::cout << "(non-finite outputs)\n";
  return seconds;
}

}  // namespace benchSupport
