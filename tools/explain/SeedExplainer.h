#pragma once
// Contributions of several seed models (each a model directory the prediction
// program reads: myOptions, bound, totalAtoms, MAX_CHILDREN, models and the
// weight pairs) to the predictions of the same molecules, and their mean over
// the seeds. A molecule a seed model cannot take is reported, not fatal.

#include <string>
#include <vector>

#include "Contributions.h"

class Molecule;

struct SeedModelPaths {
  std::string optionsDir;  // holds myOptions
  std::string modelDir;    // holds the bound, vocabulary, models and weights
};

// The seed models of a run layout as the prediction program finds them:
// options in DIR/fold0/model<m>, the rest in DIR/fold<F>/model<m>.
std::vector<SeedModelPaths> runLayoutModels(const std::string& dir, int fold, const std::vector<int>& models);

struct ExplainedMolecule {
  std::string status = "ok";    // or why there are no contributions
  MoleculeContributions result;  // mean over seeds; result.models: one per seed
  bool ok() const { return status == "ok"; }
};

// Explains every molecule with every seed model; the model directories' own
// text goes to `log`. Throws Fatal when a model directory cannot be read.
std::vector<ExplainedMolecule> explainWithSeeds(const std::vector<SeedModelPaths>& seeds,
                                                const std::vector<Molecule*>& molecules, std::ostream& log);

