// Epoch cost of the model extensions on a data set (ESOL): one training epoch
// as tarnelTrain runs it (fast path, the options' update rule, an update every
// batchBlocks molecules), for the original model, each extension and all
// together at the original sizes, and tarnelCV's present defaults. Settings are timed in turn (processor time of
// the thread), several rounds, and the best round of each is kept, so machine
// load hurts all of them alike.
// Usage: extensionBench DATA_FILE [ROUNDS]
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "DataSet.h"
#include "benchSupport.h"
#include "FastPath.h"
#include "General.h"
#include "Tarnel.h"
#include "myOptions.h"

namespace {

using benchSupport::quietly;

// tarnelCV's defaults before the extensions: the original model.
myOptions cvDefaults() {
  myOptions o;
  o.classes = 1;
  o.ONN_OUTPUTS_NUMBER = 1;
  o.ONN_HIDDEN_UNITS = 15;
  o.MNN_OUTPUTS_NUMBER = 15;
  o.MNN_HIDDEN_UNITS = 15;
  o.seed = 1;
  o.epsilon = 0.02;
  o.nEpochs = 1;
  o.batchBlocks = 5;
  o.folds = 1;
  o.epsilonMin = 0.003;
  o.epsEpoch = 1;
  o.properties = 1;
  return o;
}

struct Setting {
  std::string name;
  std::function<void(myOptions&)> set;
  std::unique_ptr<Tarnel> model;
  std::unique_ptr<FastScope> scope;
  double best = 1e300;
  double scopeSeconds = 0;
};

// Processor time of this thread: on a shared machine it does not count the
// time other programs hold the core.
double threadSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

double epochSeconds(Tarnel& model, const std::vector<Molecule*>& molecules) {
  const bool adam = model.options.adam != 0;
  const double start = threadSeconds();
  benchSupport::timedEpoch(model, molecules, [&] {
    if (adam) {
      model.ONN->updateWeightsAdam(0.003);
      model.MNN->updateWeightsAdam(0.003);
    } else {
      model.ONN->updateWeightsClipped(0.02);
      model.MNN->updateWeightsClipped(0.02);
    }
  }, [](int) {});
  return threadSeconds() - start;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::cerr << "usage: extensionBench DATA_FILE [ROUNDS]\n";
    return 1;
  }
  const int rounds = argc > 2 ? std::stoi(argv[2]) : 5;
  try {
    const auto data = benchSupport::readDataSetFile(argv[1]);
    const std::vector<Molecule*> molecules = data->pointers();
    const int T = static_cast<int>(molecules.size());
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "tarnel-extension-bench";
    std::filesystem::create_directories(dir);

    std::vector<Setting> settings;
    settings.push_back({"original model", [](myOptions&) {}, nullptr, nullptr});
    settings.push_back({"childSums", [](myOptions& o) { o.childSums = 1; }, nullptr, nullptr});
    settings.push_back({"atomInputs", [](myOptions& o) { o.atomInputs = 1; }, nullptr, nullptr});
    settings.push_back({"parentBond", [](myOptions& o) { o.parentBond = 1; }, nullptr, nullptr});
    settings.push_back({"adam", [](myOptions& o) { o.adam = 1; }, nullptr, nullptr});
    settings.push_back({"linearOutput", [](myOptions& o) { o.linearOutput = 1; }, nullptr, nullptr});
    settings.push_back({"childSums atomInputs adam", [](myOptions& o) { o.childSums = o.atomInputs = o.adam = 1; },
                        nullptr, nullptr});
    settings.push_back({"all five", [](myOptions& o) {
                          o.childSums = o.atomInputs = o.parentBond = o.adam = o.linearOutput = 1;
                        }, nullptr, nullptr});
    // As core/OptionTable.h gives them.
    settings.push_back({"tarnelCV's defaults", [](myOptions& o) {
                          o.childSums = o.atomInputs = o.adam = o.linearOutput = 1;
                          o.MNN_OUTPUTS_NUMBER = 20;
                          o.batchBlocks = 10;
                        }, nullptr, nullptr});
    // The larger per-atom networks the capacity measurements compare.
    for (const auto& size : {std::pair<int, int>{20, 25}, {30, 25}, {40, 30}})
      settings.push_back({"defaults, " + std::to_string(size.first) + " outputs " + std::to_string(size.second) +
                              " hidden",
                          [size](myOptions& o) {
                            o.childSums = o.atomInputs = o.adam = o.linearOutput = 1;
                            o.MNN_OUTPUTS_NUMBER = size.first;
                            o.MNN_HIDDEN_UNITS = size.second;
                            o.batchBlocks = 10;
                          },
                          nullptr, nullptr});
    for (Setting& s : settings) {
      myOptions o = cvDefaults();
      s.set(o);
      s.model = quietly([&] { return std::make_unique<Tarnel>(molecules.data(), o, T, dir.string(), 0); });
      const auto start = benchSupport::Clock::now();
      s.scope = std::make_unique<FastScope>(*s.model, std::initializer_list<MoleculeList>{{molecules.data(), T}});
      s.scopeSeconds = benchSupport::secondsSince(start);
    }
    for (int r = 0; r < rounds; ++r)
      for (Setting& s : settings) s.best = std::min(s.best, epochSeconds(*s.model, molecules));
    std::printf("%d molecules, MNN 15 hidden 15 outputs, ONN 15 hidden, batchBlocks 5 (tarnelCV's defaults: 20 outputs, "
                "batchBlocks 10); best of %d rounds (thread CPU time)\n",
                T, rounds);
    std::printf("%-28s %12s %12s %14s %10s\n", "setting", "epoch (ms)", "vs original", "cells/molecule",
                "setup (ms)");
    for (Setting& s : settings)
      std::printf("%-28s %12.2f %12.2f %14.1f %10.1f\n", s.name.c_str(), 1e3 * s.best, s.best / settings[0].best,
                  s.model->fastPath->graphs().cells() / T, 1e3 * s.scopeSeconds);
    quietly([&] { settings.clear(); return 0; });
    std::filesystem::remove_all(dir);
  } catch (const Fatal& e) {
    std::cerr << e.message();
    return 1;
  }
  return 0;
}
