#pragma once
// What `explain` writes for a batch of molecules: predictions.csv (one row
// per input molecule: prediction, spread, baseline, the logP term, status and
// the picture's file), contributions.csv (one row per atom: row, atom index,
// element, contribution, and the heavy atom a hydrogen folds onto) and a
// picture per molecule in molecules/ (SVG, and PNG where RDKit draws it).

#include <limits>
#include <string>
#include <vector>

#include "Model.h"
#include "ExplainInput.h"

namespace tarnel {

struct ExplanationOptions {
  std::string units = "target units";  // of predictions and contributions
  bool pictures = true;
  bool foldHydrogens = true;  // in the pictures; the CSV lists every atom
  // Also one column per seed model (seed0, seed1, ...): its prediction,
  // baseline and logP term in predictions.csv, its contribution in contributions.csv.
  bool perSeed = false;
  // The contributions are to a classification target's logit (the log-odds
  // of class 1), as the captions say.
  bool logit = false;
};

// A number as the CSV files write it: shortest text that reads back exactly;
// empty for NaN.
std::string csvNumber(double value);

// Throws Fatal when a file cannot be written. inputs and explained run in
// parallel. A model with a trees head splits its networks' part alone:
// `wholeModel` (empty for a model without one) then holds, per row, the
// model's own prediction, which predictions.csv ends with (model_prediction,
// empty where there is none) and the caption gives.
void writeExplanation(const std::string& outDir, const std::vector<tarnel::InputMolecule>& inputs,
                      const std::vector<tarnel::ExplainedMolecule>& explained, const ExplanationOptions& options,
                      const std::vector<double>& wholeModel = {});

// The caption of a molecule's picture: label (or row), prediction and spread,
// then the baseline, the logP term and the sum of the atoms' contributions.
// With `logit` the prediction is a logit, given with its probability of class 1.
// A finite `wholeModel` is the model's prediction with its trees head (for
// classification its probability of class 1), on a line of its own.
std::string pictureCaption(const std::string& name, const Contributions& c, double spread, const std::string& units,
                           bool logit = false, double wholeModel = std::numeric_limits<double>::quiet_NaN());

}  // namespace tarnel
