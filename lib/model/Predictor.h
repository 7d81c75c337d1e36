#pragma once
// Predictions of a model directory for new molecules, in-process. Each seed
// model predicts as tarnelPredict does with it (the mean of its kept epochs'
// outputs, summed in the same order, by the same fast evaluation); a molecule's
// prediction is the mean over the seed models and its spread their sample
// standard deviation. A molecule the model cannot take gets a status saying why
// and no numbers; it never stops the others.

#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "ModelManifest.h"

class Molecule;

namespace tarnel {


struct MoleculePrediction {
  std::string status = "ok";  // "ok", or why there is no prediction
  double prediction = 0, spread = 0;  // spread: NaN with a single seed model
  std::vector<double> perSeed;        // each seed model's prediction (empty unless ok)
  // With a trees head: the seed networks' mean and the trees' prediction, of
  // which perSeed and prediction are made (NaN without one).
  double network = std::numeric_limits<double>::quiet_NaN(), trees = std::numeric_limits<double>::quiet_NaN();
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

  // Predicts molecules as read from data set records, using `threads` threads.
  // The molecules' graphs are oriented and released again in the process.
  void predictMolecules(Molecule* const* molecules, int count, int threads, MoleculePrediction* out) const;
  // The same with each molecule's SMILES, which a model with a trees head
  // needs (without them its molecules get a status saying so).
  void predictMolecules(Molecule* const* molecules, const std::string* smiles, int count, int threads,
                        MoleculePrediction* out) const;
  bool needsSmiles() const;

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
