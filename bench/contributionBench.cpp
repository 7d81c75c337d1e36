// Per-atom contributions on a data set with trained seed models: the largest
// gap between prediction and baseline + terms for each quadrature size, and
// the time per molecule and kept model (orientation and forward pass included,
// loading the weights not).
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
#include "Model.h"

using namespace tarnel;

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
    int fold = 0;
    if (!parseWholeInt(argv[3], fold) || fold < 0) fatal(std::string("not a fold number: ") + argv[3] + "\n");
    std::vector<int> seeds;
    for (int a = 4; a < argc; ++a) {
      int m = 0;
      if (!parseWholeInt(argv[a], m) || m < 0) fatal(std::string("not a model number: ") + argv[a] + "\n");
      seeds.push_back(m);
    }
    // The weights are loaded once; each row below times the explanation alone.
    const std::unique_ptr<Model> model =
        Model::openRunLayout(runLayoutModels(argv[2], fold, seeds), ConversionSettings());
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
      double worstModel = 0.0, worstMean = 0.0;
      long evaluations = 0;
      const auto start = std::chrono::steady_clock::now();
      const std::vector<ExplainedMolecule> explained = model->explain(molecules.data(), data.numMolecules, panels,
                                                                      tolerance);
      const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      for (const ExplainedMolecule& e : explained) {
        if (!e.ok()) fatal("a molecule the models cannot take: " + e.status + "\n");
        for (const MoleculeContributions& seed : e.seeds)
          for (const Contributions& c : seed.models) {
            worstModel = std::max(worstModel, std::fabs(c.gap()));
            ++evaluations;
          }
        worstMean = std::max(worstMean, std::fabs(e.result.mean.gap()));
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
