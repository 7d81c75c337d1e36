#pragma once
// Per-atom contributions to a model directory's predictions: each kept model's
// output is split over the molecule's atoms (OutputSplitter, root r being atom
// r of the record) and scaled to target units; the mean over the kept models
// adds up to the ensemble prediction the prediction program gives.
//
// The baseline is the prediction for an empty molecule (zero descriptor) whose
// logP is 0; the logP input, when the model has it, gets its own term. The
// whole-molecule descriptor inputs (descriptorInputs) keep the molecule's own
// values in the baseline, which then differs from molecule to molecule.

#include <string>
#include <vector>

#include "Molecule.h"
#include "OutputSplitter.h"

class Tarnel;

struct Contributions {
  double prediction = 0.0;    // target units
  double baseline = 0.0;      // target units
  double logP = 0.0;          // term of the logP input; 0 when the model has none
  std::vector<double> atoms;  // per atom, in the record's order

  // prediction - baseline - logP - (sum of atoms): what the quadrature leaves over.
  double gap() const;
};

struct MoleculeContributions {
  Contributions mean;                  // over the kept models; mean.prediction is the ensemble's
  double spread = 0.0;                 // sample sd of the kept models' predictions (NaN with one)
  std::vector<Contributions> models;   // per kept model, in the models file's order
};

// Contributions of the first nModels kept models of model's directory (their
// weights are loaded into model) for molecules the model has accepted.
// mean.prediction equals, bit for bit, what Tarnel::predictTarget answers.
std::vector<MoleculeContributions> explainPredictions(Tarnel& model, Molecule* const* molecules,
                                                      int count, const std::vector<double>& bounds,
                                                      int nModels,
                                                      int panels = OutputSplitter::kDefaultPanels,
                                                      double tolerance = OutputSplitter::kDefaultTolerance);

// The same for kept models whose weights are loaded already (one network
// each, all of one layout), in their order, of output `target` (one per
// target). A classification model's contributions are in logit units: they
// add up to the mean of the kept models' logits, which mean.prediction holds.
std::vector<MoleculeContributions> explainLoadedModels(const std::vector<Tarnel*>& kept, Molecule* const* molecules,
                                                       int count, const std::vector<double>& bounds,
                                                       int panels = OutputSplitter::kDefaultPanels,
                                                       double tolerance = OutputSplitter::kDefaultTolerance,
                                                       int target = 0);

// The mean of several ensembles' contributions for one molecule (one per seed):
// predictions, baselines and terms averaged, spread the sample sd of the
// ensembles' predictions. Refuses an empty list and differing atom counts.
MoleculeContributions meanOverEnsembles(const std::vector<MoleculeContributions>& ensembles);
