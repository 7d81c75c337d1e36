#pragma once
// What a model directory learns about itself once its seed models are
// trained, from molecules it knows the answers for: the prediction intervals,
// calibrated on the validation molecules' errors (they chose the kept epochs
// but trained no weight), and the applicability domain, made of the training
// molecules' fingerprints and descriptors with thresholds from the validation
// molecules'. Each goes into its own file, listed in the manifest.

#include <string>
#include <vector>

#include "ModelManifest.h"

namespace tarnel {

struct CalibrationInput {
  std::string trainSet, validationSet;  // data set texts of the two shares
  std::vector<std::string> trainSmiles, validationSmiles;  // "" where not known
  bool intervals = true, domain = true;
  bool probabilities = true;  // of a classification model
};

// Writes the files asked for into dir (a finished model directory, manifest
// saved) and appends them to m.files; the caller saves the manifest. The
// domain is left out when no training molecule has a SMILES RDKit can read
// (a model trained from a data set file).
void calibrateModelDirectory(const std::string& dir, const CalibrationInput& in, int threads, Manifest& m);

}  // namespace tarnel
