#pragma once
// `tarnel train --tune`: a nested search over the network's measured levers
// before the model is trained. A fixed plan of candidates (the options as
// given first, then each lever in turn) is judged in order by cross-validation
// on the training table alone (inner folds: one seed network per fold, no
// trees head, since the trees are the same for every candidate); the search
// stops starting candidates when the budget would be passed, and the best
// candidate tried is trained. The outcome depends only on how many candidates
// were tried, and the manifest records it.

#include <iosfwd>
#include <string>
#include <vector>

#include "TrainModels.h"

namespace tarnel {

struct TuneCandidate {
  std::string label;  // what it changes, "as given" for the first
  tarnel::ModelOptions options;
};

// The plan over `base`, in the order it is tried; the descriptor inputs are
// candidates only when every molecule has its SMILES.
std::vector<TuneCandidate> tunePlan(const tarnel::ModelOptions& base, bool withSmiles);

struct TuneSettings {
  double budgetSeconds = 600;
  int innerFolds = 3;
  std::string scratchDir;  // created and removed; must not exist
};

struct TuneTrial {
  std::string label;
  double mae = 0, rmse = 0, seconds = 0;
};

struct TuneOutcome {
  std::vector<TuneTrial> trials;  // in plan order
  int planned = 0;
  int best = 0;  // the trial of the least RMSE; the earlier one on a tie
  tarnel::ModelOptions options;  // the best candidate's
  // The manifest's tune lines: the plan, each trial, the choice.
  std::vector<std::string> lines() const;
};

// Runs the plan on `table` with `settings` (its threads train the inner folds
// at once; `description` is what each inner model's manifest describes);
// `progress`, when set, gets a line per trial. Throws Fatal when a training
// fails.
TuneOutcome tuneOptions(const TrainingTable& table, const TrainSettings& settings, const TuneSettings& tune,
                        const tarnel::Manifest& description, std::ostream* progress);

}  // namespace tarnel
