#include "ModelCalibration.h"

#include <cmath>
#include <sstream>

#include "ApplicabilityDomain.h"
#include "CalibratedProbabilities.h"
#include "Console.h"
#include "DataSet.h"
#include "DomainFingerprint.h"
#include "IntervalCalibration.h"
#include "Molecule.h"
#include "MoleculeFeatures.h"
#include "NullStream.h"
#include "Model.h"
#include "Sha256.h"
#include "AtomicWrite.h"

namespace tarnel {

namespace {

struct Predicted {
  std::vector<double> measured;  // per molecule K labels (NaN: missing), target t at i * K + t
  std::vector<MoleculePrediction> out;
};

// `smiles`, one per record or none: a model with a trees head needs them.
Predicted predictSet(const Model& predictor, const std::string& set, const std::vector<std::string>& smiles,
                     const char* name, int threads) {
  std::istringstream records(set);
  DataSet data(records, 1, name);
  const std::vector<Molecule*> molecules = data.pointers();
  Predicted p;
  p.out.resize(molecules.size());
  if (smiles.size() == molecules.size())
    predictor.predict(molecules.data(), smiles.data(), static_cast<int>(molecules.size()), threads, p.out.data());
  else
    predictor.predict(molecules.data(), static_cast<int>(molecules.size()), threads, p.out.data());
  const int K = data.targetCount();
  for (const Molecule* m : molecules)
    for (int t = 0; t < K; ++t) p.measured.push_back(m->rawTargetAt(t));
  return p;
}

void addFile(const std::string& dir, const std::string& name, const std::string& text, Manifest& m) {
  writeFileAtomically(dir + "/" + name, text);
  // The digest is taken from the same string that was written, which is what readModelDirectory
  // later compares against.
  m.files.emplace_back(name, sha256Hex(text));
}

}  // namespace

void calibrateModelDirectory(const std::string& dir, const CalibrationInput& in, int threads, Manifest& m) {
  if (!in.intervals && !in.domain && !(in.probabilities && m.classification())) return;
  NullStream quiet;
  const ConsoleRedirect redirect(quiet);
  Model predictor(dir);
  predictor.keepDescriptors();
  const Predicted validation = predictSet(predictor, in.validationSet, in.validationSmiles, "validation molecules", threads);
  // A classification model's outputs are probabilities: an interval of them
  // is no error bar; the probabilities themselves are calibrated instead.
  if (in.probabilities && m.classification()) {
    std::vector<std::vector<double>> perSeed;
    for (const MoleculePrediction& p : validation.out) perSeed.push_back(p.ok() ? p.perSeedTargets : std::vector<double>());
    addFile(dir, kProbabilitiesName, probabilitiesText(fitProbabilityCalibration(validation.measured, perSeed, m.targets())), m);
  }
  // Each target is calibrated on its own, on the molecules that have its label.
  const std::size_t K = static_cast<std::size_t>(m.targets());
  for (std::size_t t = 0; in.intervals && !m.classification() && t < K; ++t) {
    std::vector<double> measured, predicted, spread;
    for (std::size_t i = 0; i < validation.out.size(); ++i) {
      const double label = validation.measured[i * K + t];
      if (!validation.out[i].ok() || std::isnan(label)) continue;
      measured.push_back(label);
      predicted.push_back(validation.out[i].predictions[t]);
      spread.push_back(validation.out[i].spreads[t]);
    }
    addFile(dir, intervalsFileName(static_cast<int>(t)), intervalsText(calibrateIntervals(measured, predicted, spread)), m);
  }
  if (!in.domain) return;
  const Predicted train = predictSet(predictor, in.trainSet, in.trainSmiles, "training molecules", threads);
  ApplicabilityDomain domain(m.options.MNN_OUTPUTS_NUMBER);
  std::vector<std::uint64_t> bits(kMorganWords);
  for (std::size_t i = 0; i < train.out.size() && i < in.trainSmiles.size(); ++i)
    if (train.out[i].ok() && smilesFingerprint(in.trainSmiles[i], bits.data()))
      domain.add(bits.data(), train.out[i].descriptor.data());
  if (domain.molecules() == 0) return;
  domain.setThresholds({}, {});
  std::vector<double> similarities, distances;
  for (std::size_t i = 0; i < validation.out.size(); ++i) {
    if (!validation.out[i].ok()) continue;
    const bool known = i < in.validationSmiles.size() && smilesFingerprint(in.validationSmiles[i], bits.data());
    const DomainCheck c = domain.check(known ? bits.data() : nullptr, validation.out[i].descriptor.data());
    if (known) similarities.push_back(c.similarity);
    distances.push_back(c.distance);
  }
  domain.setThresholds(similarities, distances);
  addFile(dir, kDomainName, domain.text(), m);
}

}  // namespace tarnel
