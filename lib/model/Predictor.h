#pragma once
// Predictions of a model directory for new molecules, in-process. Each seed
// model predicts as tarnelPredict does with it (the mean of its kept epochs'
// outputs, summed in the same order, by the same fast evaluation); a molecule's
// prediction is the mean over the seed models and its spread their sample
// standard deviation. A molecule the model cannot take gets a status saying why
// and no numbers; it never stops the others.

#include <memory>
#include <string>
#include <vector>

#include "ApplicabilityDomain.h"
#include "IntervalCalibration.h"
#include "ModelManifest.h"

class Molecule;

namespace tarnel {


struct MoleculePrediction {
  std::string status = "ok";  // "ok", or why there is no prediction
  double prediction = 0, spread = 0;  // spread: NaN with a single seed model
  std::vector<double> perSeed;        // each seed model's prediction (empty unless ok)
  // The learned descriptor of seed model 0's first kept epoch (the sum of
  // root states), which the applicability domain measures: empty unless ok
  // and the model has a domain (or keepDescriptors was called).
  std::vector<double> descriptor;
  bool ok() const { return status == "ok"; }
};

class Predictor {
 public:
  // Opens and checks the model directory (openModelDirectory) and loads every
  // kept weight pair once.
  explicit Predictor(const std::string& modelDir);
  ~Predictor();
  Predictor(const Predictor&) = delete;
  Predictor& operator=(const Predictor&) = delete;

  const Manifest& manifest() const;
  int seedModels() const;
  // The interval calibration the model directory holds, or null when it has none.
  const IntervalCalibration* intervals() const;
  // The applicability domain the model directory holds, or null when it has none.
  const ApplicabilityDomain* domain() const;
  // Predictions also fill each molecule's descriptor.
  void keepDescriptors();

  // Predicts molecules as read from data set records, using `threads` threads.
  // The molecules' graphs are oriented and released again in the process.
  void predictMolecules(Molecule* const* molecules, int count, int threads, MoleculePrediction* out) const;

  // Converts each SMILES as the manifest says and predicts it. logP must be
  // given (one per SMILES) when the model took logP from a column, and is
  // ignored otherwise (pass an empty vector).
  std::vector<MoleculePrediction> predictSmiles(const std::vector<std::string>& smiles,
                                                const std::vector<double>& logP, int threads) const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace tarnel
