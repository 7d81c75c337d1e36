/*
 * Explains molecules with several seed models and averages the results for each molecule.
 * explainWithSeeds takes the seeds one at a time: it reads the seed's files, sets aside molecules
 * the model cannot take, runs the rest and collects their contributions. After the last seed it
 * forms the means and withdraws results that are not finite. Unusable model files throw Fatal and
 * end the whole call, while trouble with one molecule ends up in its status.
 */
#include "SeedExplainer.h"

#include <cmath>
#include <fstream>
#include <memory>

#include "Console.h"
#include "General.h"
#include "ModelFit.h"
#include "Molecule.h"
#include "Tarnel.h"
#include "mainPredict.h"
#include "myOptions.h"

using namespace tarnel;

namespace {

// What has to be known about a seed before its model is built: the options, the scaling bounds and
// the limits a molecule must keep.
struct SeedFiles {
  myOptions options;
  std::vector<double> bounds;
  std::vector<int> vocabularyCodes;
  int maxChildren = 0;
};

// The options come from optionsDir, everything else from modelDir, as the two can belong to
// different folds. A file that cannot be opened is Fatal, with its path in the message.
SeedFiles readSeedFiles(const SeedModelPaths& paths) {
  SeedFiles f;
  const std::string optionsPath = paths.optionsDir + "/myOptions";
  std::ifstream options(optionsPath);
  if (!options) fatal("cannot open " + optionsPath + "\n");
  f.options = myOptions(options);
  f.options.validate();
  // The targets are scaled back with the range of the model that predicts them.
  const std::string boundPath = paths.modelDir + "/bound";
  std::ifstream bound(boundPath);
  if (!bound) fatal("cannot open " + boundPath + "\n");
  f.bounds = initBound(bound, boundPath);
  if (f.bounds.size() < 6) fatal(boundPath + " holds " + std::to_string(f.bounds.size()) + " values: 6 are needed\n");
  checkBounds(f.bounds, boundPath);
  const std::string atomsPath = paths.modelDir + "/totalAtoms";
  std::ifstream atoms(atomsPath);
  if (!atoms) fatal("cannot open " + atomsPath + "\n");
  // Symbols are separated by white space and turned into codes, the form in which unfitReason
  // receives the vocabulary.
  for (std::string symbol; atoms >> symbol;) f.vocabularyCodes.push_back(Molecule::translateU(symbol));
  const std::string childrenPath = paths.modelDir + "/MAX_CHILDREN";
  std::ifstream children(childrenPath);
  std::string word;
  if (!children || !(children >> word) || !parseWholeInt(word, f.maxChildren))
    fatal("cannot read the child-slot count from " + childrenPath + "\n");
  return f;
}

}  // namespace

// For dir runs, fold 2 and model 3 the pair is runs/fold0/model3 and runs/fold2/model3: the first
// path stays in fold 0 whatever the fold.
std::vector<SeedModelPaths> runLayoutModels(const std::string& dir, int fold, const std::vector<int>& models) {
  std::vector<SeedModelPaths> seeds;
  for (int m : models)
    seeds.push_back({dir + "/fold0/model" + std::to_string(m), dir + "/fold" + std::to_string(fold) + "/model" + std::to_string(m)});
  return seeds;
}

std::vector<ExplainedMolecule> explainWithSeeds(const std::vector<SeedModelPaths>& seeds,
                                                const std::vector<Molecule*>& molecules, std::ostream& log) {
  if (seeds.empty()) fatal("no seed model to explain with\n");
  // Lasts until the function returns, so log must stay alive for the whole call.
  const ConsoleRedirect quiet(log);
  std::vector<ExplainedMolecule> out(molecules.size());
  std::vector<std::vector<MoleculeContributions>> perSeed(molecules.size());
  for (const SeedModelPaths& seed : seeds) {
    const SeedFiles files = readSeedFiles(seed);
    std::vector<Molecule*> fit;
    std::vector<std::size_t> where;
    for (std::size_t i = 0; i < molecules.size(); ++i) {
      // A molecule that one seed refused is skipped by the later ones. Those still ok at the end
      // therefore have one entry per seed, and no mean is taken over a part of the seeds.
      if (!out[i].ok()) continue;
      // Judged against this seed's own vocabulary and child slots, so a molecule can pass one seed
      // and fail the next.
      const std::string why =
          unfitReason(*molecules[i], files.vocabularyCodes, files.maxChildren, files.options.childSums != 0);
      if (!why.empty()) {
        out[i].status = why;
        continue;
      }
      fit.push_back(molecules[i]);
      where.push_back(i);
    }
    // No molecule is left for this seed, so its model is not built.
    if (fit.empty()) continue;
    // Built inside the loop, so each model is gone before the next one is loaded. It is given
    // fit's array, which is declared earlier and so outlives it.
    Tarnel model(fit.data(), files.options, static_cast<int>(fit.size()), seed.modelDir, 1);
    model.checkWeightPairs(model.readModelNames(kKeptEpochs));
    const std::vector<MoleculeContributions> explained =
        explainPredictions(model, fit.data(), static_cast<int>(fit.size()), files.bounds, kKeptEpochs);
    // k counts the molecules that fit; where leads back to the caller's numbering.
    for (std::size_t k = 0; k < fit.size(); ++k) perSeed[where[k]].push_back(explained[k]);
  }
  for (std::size_t i = 0; i < molecules.size(); ++i) {
    if (!out[i].ok()) continue;
    out[i].result = meanOverEnsembles(perSeed[i]);
    // As in prediction: a number past the doubles' range explains nothing.
    const char* why = !std::isfinite(out[i].result.mean.prediction) ? "the prediction is not a finite number"
                      : perSeed[i].size() > 1 && !std::isfinite(out[i].result.spread)
                          ? "the spread is not a finite number"
                          : nullptr;
    // The result is cleared together with setting the status, so no half-valid numbers stay beside
    // a failure. The spread is judged only with two or more seeds, since one prediction has none.
    if (why != nullptr) {
      out[i].status = why;
      out[i].result = MoleculeContributions();
    }
  }
  return out;
}
