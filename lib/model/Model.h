#pragma once
// The one model API: a trained model opened and checked once, its weights
// loaded once; new molecules converted exactly as the model says; batches
// predicted on N threads and explained with the same loaded networks.
//
// Each seed model predicts as tarnelPredict does with it (the mean of its kept
// epochs' outputs, summed in the same order, by the same fast evaluation); a
// molecule's prediction is the mean over the seed models and its spread their
// sample standard deviation. A molecule the model cannot take gets a status
// saying why and no numbers; it never stops the others.

#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ApplicabilityDomain.h"
#include "Contributions.h"
#include "InputExamination.h"
#include "IntervalCalibration.h"
#include "ModelManifest.h"
#include "MoleculeRecords.h"
#include "MoleculeSource.h"

class Molecule;

namespace tarnel {

struct MoleculePrediction {
  std::string status = "ok";  // "ok", or why there is no prediction
  // Of the first target: the mean over the seed models and their sample
  // standard deviation (NaN with a single seed model), and each seed model's
  // own (empty unless ok). Classification: the probability of class 1.
  double prediction = 0, spread = 0;
  std::vector<double> perSeed;
  // The same of every target, in the manifest's order (K values each, empty
  // unless ok); perSeedTargets holds seed s's value of target t at s * K + t.
  std::vector<double> predictions, spreads, perSeedTargets;
  // With calibrated probabilities (a classification model directory that has
  // them), the others are calibrated and this holds each target's mean over
  // the seed models of their probabilities as they were; empty otherwise.
  std::vector<double> uncalibrated;
  // The learned descriptor of seed model 0's first kept epoch (the sum of
  // root states), which the applicability domain measures: empty unless ok
  // and the model has a domain (or keepDescriptors was called).
  std::vector<double> descriptor;
  // With a trees head: the seed networks' mean and the trees' prediction, of
  // which perSeed and prediction are made (NaN without one): the first
  // target's here, every target's (manifest order) in the vectors.
  double network = std::numeric_limits<double>::quiet_NaN(), trees = std::numeric_limits<double>::quiet_NaN();
  std::vector<double> networks, treesValues;
  // Each seed model's learned descriptor, the mean over its kept epochs of
  // the sum of root states (D values per seed model, seed s's from s * D),
  // which its own trees read (treesLearned): empty unless ok and
  // keepLearnedDescriptors was called.
  std::vector<double> learned;
  bool ok() const { return status == "ok"; }
  // As a new one, but keeping the vectors' storage, so that predicting block
  // after block into the same array allocates nothing per molecule.
  void reset();
};

struct ExplainedMolecule {
  std::string status = "ok";     // or why there are no contributions
  MoleculeContributions result;  // mean over seeds; result.models: one per seed
  std::vector<MoleculeContributions> seeds;  // each seed model's own, with its kept epochs' in .models
  bool ok() const { return status == "ok"; }
};

// One seed model of the prediction program's layout.
struct SeedModelPaths {
  std::string optionsDir;  // holds myOptions
  std::string modelDir;    // holds the bound, vocabulary, models and weights
};

// The seed models of a run layout as the prediction program finds them:
// options in DIR/fold0/model<m>, the rest in DIR/fold<F>/model<m>.
std::vector<SeedModelPaths> runLayoutModels(const std::string& dir, int fold, const std::vector<int>& models);

class Model {
 public:
  // A model directory written by tarnel train: the manifest, every file's
  // checksum, the options, vocabulary, child slots and bounds are checked
  // (readModelDirectory) and every kept weight pair is loaded.
  explicit Model(const std::string& modelDir);
  // Seed models in the prediction program's layout, each with its own
  // options, bounds and at most ten kept epochs; molecules are converted with
  // `conversion`. Refuses an empty list.
  static std::unique_ptr<Model> openRunLayout(const std::vector<SeedModelPaths>& seeds,
                                              const ConversionSettings& conversion);
  ~Model();
  Model(const Model&) = delete;
  Model& operator=(const Model&) = delete;

  // For a run layout: the conversion given, the first seed model's options.
  const Manifest& manifest() const;
  int seedModels() const;
  // The outputs: K targets in the manifest's order, all regression or all
  // classification (each a probability of class 1).
  int targets() const;
  const std::vector<std::string>& targetNames() const;
  bool classification() const;
  // Every file the model was read from, as it was checked: path relative to
  // the directory, bytes (empty for a run layout).
  const std::vector<std::pair<std::string, std::string>>& files() const;
  // The interval calibration of a target and the applicability domain the
  // model directory holds; null when it has none (an older directory, a run
  // layout, a classification target).
  const IntervalCalibration* intervals(int target = 0) const;
  // Whether the probabilities of a classification model are calibrated.
  bool calibratedProbabilities() const;
  const ApplicabilityDomain* domain() const;
  // Predictions also fill each molecule's descriptor.
  void keepDescriptors();
  // Predictions also fill each molecule's learned descriptors (per seed model).
  void keepLearnedDescriptors();

  // -- inputs --------------------------------------------------------------
  // Throws Fatal when molecules of `format` ("csv", "sdf", "smiles", "dataset",
  // "molecules" for SMILES or connection tables handed over in memory) with
  // logP from `logPColumn` ("" = the model's source) cannot be converted as
  // the model's were. The logP source to use, else.
  std::string inputLogPSource(const std::string& format, const std::string& logPColumn) const;
  // The molecule as the model reads it, converted as the manifest says; null
  // with the reason in `status`. source.mol is converted in place (its atoms
  // are the record's afterwards).
  std::unique_ptr<Molecule> convert(SourceRecord& source, long index, std::string& status) const;
  // Molecules handed over in memory (logP: one per molecule when the model
  // reads logP from a column, else empty); null where one cannot be converted.
  // With `examined` given, also what the model cannot see in each input
  // molecule and, when `fingerprints` is given, its domain fingerprint
  // (kMorganWords words per molecule, zero where examined[i].sanitized is
  // false); `smiles`, when given, gets each molecule's SMILES (for a trees
  // head).
  std::vector<std::unique_ptr<Molecule>> convertTexts(const std::vector<MoleculeText>& molecules,
                                                      const std::vector<double>& logP,
                                                      std::vector<std::string>& statuses,
                                                      std::vector<InputExamination>* examined = nullptr,
                                                      std::vector<std::uint64_t>* fingerprints = nullptr,
                                                      std::vector<std::string>* smiles = nullptr) const;
  // Why a data set record does not look converted as the model's molecules
  // were (hydrogen atoms or aromatic bonds where the model has none), or "".
  std::string recordRefusal(const Molecule& molecule) const;

  // -- predicting and explaining -------------------------------------------
  // The molecules' graphs are oriented and released again in the process.
  void predict(Molecule* const* molecules, int count, int threads, MoleculePrediction* out) const;
  // The same with each molecule's SMILES, which a model with a trees head
  // needs (without them its molecules get a status saying so; null = none).
  void predict(Molecule* const* molecules, const std::string* smiles, int count, int threads,
               MoleculePrediction* out) const;
  // Whether the model has a trees head, whose predictions need the SMILES.
  bool needsSmiles() const;
  // Converts each SMILES as the manifest says and predicts it.
  std::vector<MoleculePrediction> predictSmiles(const std::vector<std::string>& smiles,
                                                const std::vector<double>& logP, int threads) const;
  // Contributions to target `target`'s output of every seed model, with the
  // loaded weights, and their mean; for classification they are in logit
  // units and add up to the mean of the models' logits.
  std::vector<ExplainedMolecule> explain(Molecule* const* molecules, int count,
                                         int panels = OutputSplitter::kDefaultPanels,
                                         double tolerance = OutputSplitter::kDefaultTolerance, int target = 0) const;
  // The same with each molecule's SMILES (null: none), which a model with
  // descriptor inputs needs (without them its molecules get a status saying so).
  std::vector<ExplainedMolecule> explain(Molecule* const* molecules, const std::string* smiles, int count,
                                         int panels = OutputSplitter::kDefaultPanels,
                                         double tolerance = OutputSplitter::kDefaultTolerance, int target = 0) const;

  struct Impl;

 private:
  Model();
  std::unique_ptr<Impl> impl_;
};

}  // namespace tarnel
