// Per-atom contributions on a data set with trained seed models: the largest
// gap between prediction and baseline + terms for each quadrature size, and
// the time per molecule and kept model (orientation and forward pass included).
// Usage: contributionBench DATASET RUN_DIR FOLD MODEL...   (the prediction program's layout)
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "Console.h"
#include "Contributions.h"
#include "DataSet.h"
#include "General.h"
#include "Tarnel.h"
#include "myOptions.h"

namespace {

std::vector<double> readBounds(const std::string& path) {
  std::ifstream in(path);
  int count = 0;
  in >> count;
  std::vector<double> bounds(static_cast<std::size_t>(count));
  for (double& b : bounds) in >> b;
  if (!in || count < 6) fatal("cannot read " + path + "\n");
  return bounds;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5) {
    std::cerr << "usage: contributionBench DATASET RUN_DIR FOLD MODEL...\n";
    return 1;
  }
  try {
    std::ostringstream quiet;
    const ConsoleRedirect redirect(quiet);
    std::ifstream dataFile(argv[1]);
    if (!dataFile) fatal(std::string("cannot open ") + argv[1] + "\n");
    DataSet data(dataFile, 1, argv[1]);
    const std::vector<Molecule*> molecules = data.pointers();
    const std::string run = argv[2], fold = argv[3];
    std::printf("%zu molecules of %s, seed models of %s fold %s:", molecules.size(), argv[1], argv[2], argv[3]);
    for (int a = 4; a < argc; ++a) std::printf(" %s", argv[a]);
    std::printf("\n%8s %8s %16s %16s %14s\n", "panels", "nodes", "largest |gap|", "largest |gap|", "time per");
    std::printf("%8s %8s %16s %16s %14s\n", "", "", "one kept model", "mean of seeds", "molecule-model");
    // Fixed panel counts, then the default: 32 panels, doubled where the gap
    // stays above the tolerance (the last row, marked "auto").
    for (int panels : {1, 2, 4, 8, 16, 32, 64, 0}) {
      const bool automatic = panels == 0;
      const double tolerance = automatic ? OutputSplitter::kDefaultTolerance : -1.0;
      if (automatic) panels = OutputSplitter::kDefaultPanels;
      double worstModel = 0.0, worstMean = 0.0, seconds = 0.0;
      long evaluations = 0;
      std::vector<std::vector<MoleculeContributions>> perSeed;
      for (int a = 4; a < argc; ++a) {
        const std::string optionsDir = run + "/fold0/model" + argv[a];
        std::ifstream optionsFile(optionsDir + "/myOptions");
        const myOptions options(optionsFile);
        const std::vector<double> bounds = readBounds(optionsDir + "/bound");
        Tarnel model(molecules.data(), options, data.numMolecules, run + "/fold" + fold + "/model" + argv[a], 1);
        const auto start = std::chrono::steady_clock::now();
        perSeed.push_back(explainPredictions(model, molecules.data(), data.numMolecules, bounds, kKeptEpochs, panels, tolerance));
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        for (const MoleculeContributions& m : perSeed.back())
          for (const Contributions& c : m.models) {
            worstModel = std::max(worstModel, std::fabs(c.gap()));
            ++evaluations;
          }
      }
      for (std::size_t m = 0; m < molecules.size(); ++m) {
        std::vector<MoleculeContributions> seeds;
        for (const auto& s : perSeed) seeds.push_back(s[m]);
        worstMean = std::max(worstMean, std::fabs(meanOverEnsembles(seeds).mean.gap()));
      }
      const std::string nodes = automatic ? "auto" : std::to_string(panels * OutputSplitter::kNodesPerPanel);
      std::printf("%8d %8s %16.3e %16.3e %11.2f us\n", panels, nodes.c_str(), worstModel, worstMean,
                  1e6 * seconds / static_cast<double>(evaluations));
    }
  } catch (const Fatal& e) {
    std::cerr << e.message();
    return 1;
  }
  return 0;
}
