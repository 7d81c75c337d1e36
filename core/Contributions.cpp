#include "Contributions.h"

#include <cmath>

#include "FastPath.h"
#include "General.h"
#include "Tarnel.h"

namespace {

double sampleSpread(const std::vector<double>& values) {
  if (values.size() < 2) return std::nan("");
  std::vector<double> copy(values);
  double mean = 0.0, sd = 0.0;
  meanvar(copy.data(), static_cast<int>(copy.size()), mean, sd);
  return sd;
}

// Adds `from` to `to` scaled by `factor`; to takes from's shape on first use.
void addScaled(Contributions& to, const Contributions& from, double factor) {
  if (to.atoms.empty()) to.atoms.assign(from.atoms.size(), 0.0);
  to.prediction += factor * from.prediction;
  to.baseline += factor * from.baseline;
  to.logP += factor * from.logP;
  for (std::size_t a = 0; a < from.atoms.size(); ++a) to.atoms[a] += factor * from.atoms[a];
}

}  // namespace

double Contributions::gap() const {
  double terms = logP;
  for (double a : atoms) terms += a;
  return prediction - baseline - terms;
}

namespace {

// The contributions of each kept model in turn: `next` loads kept model i into
// a network with the layout of `layout` (returning it), or returns null at the end.
template <typename NextModel>
std::vector<MoleculeContributions> explainEach(Tarnel& layout, Molecule* const* molecules, int count,
                                               const std::vector<double>& bounds, int panels, double tolerance,
                                               int target, NextModel next) {
  if (target < 0 || target >= layout.targetCount()) fatal("explain: the model has no output " + std::to_string(target) + "\n");
  // The logP input is scaled with the first target's bounds, the output with its own target's.
  const std::vector<double> outputBounds = Tarnel::targetBounds(target, bounds);
  // A logit is explained as it is; a regression output in target units.
  const bool logit = layout.classification();
  const auto reported = [&](double y) { return logit ? y : Tarnel::denormalize(y, outputBounds); };
  // The prediction's own evaluation, whatever inputs the model's options give its networks.
  FastPath fast(layout.view(), {{molecules, count}});
  OutputSplitter splitter(*layout.ONN, panels, tolerance);
  const int n = layout.MNN->nOutputs;
  const bool withLogP = layout.popertiesNum == 1;
  // Target units per unit of the network's output (the scaling back is affine).
  const double scale = logit ? 1.0 : (outputBounds[1] - outputBounds[0]) / (outputBounds[3] - outputBounds[2]);
  const double baselineLogP = withLogP ? layout.normalizeLogP(0.0, bounds) : 0.0;
  // The descriptor inputs stay at the molecule's own values on the way from the
  // baseline, so their share is in the baseline and the atoms still add up.
  std::vector<double> onnAttributes(static_cast<std::size_t>(layout.onnInputWidth())),
      baselineAttributes(onnAttributes.size());

  std::vector<MoleculeContributions> result(static_cast<std::size_t>(count));
  std::vector<double> outputSums(static_cast<std::size_t>(count), 0.0);
  std::vector<double> states;
  OutputSplit split;
  int kept = 0;
  for (Tarnel* model = next(kept); model != nullptr; model = next(++kept)) {
    for (int m = 0; m < count; ++m) {
      const int roots = fast.graphs().molecule(m).numRoots;
      const double logP = withLogP ? model->normalizeLogP(molecules[m]->logP, bounds) : molecules[m]->logP;
      model->onnInputs(*molecules[m], logP, onnAttributes.data());
      model->onnInputs(*molecules[m], baselineLogP, baselineAttributes.data());
      const double first = fast.forward(model->view(), m, onnAttributes.data(), nullptr);
      const double y = target == 0 ? first : model->ONN->outputs()[static_cast<std::size_t>(target)];
      outputSums[m] += y;
      states.resize(static_cast<std::size_t>(roots) * n);
      for (int r = 0; r < roots; ++r) {
        const double* s = fast.rootOutput(m, r);
        std::copy(s, s + n, states.begin() + static_cast<std::ptrdiff_t>(r) * n);
      }
      splitter.split(*model->ONN, onnAttributes.data(), baselineAttributes.data(), states.data(), roots, split, target);
      Contributions c;
      c.prediction = reported(y);
      c.baseline = reported(split.baseline);
      c.logP = withLogP ? scale * split.attributes[0] : 0.0;
      c.atoms.resize(split.roots.size());
      for (std::size_t a = 0; a < split.roots.size(); ++a) c.atoms[a] = scale * split.roots[a];
      result[m].models.push_back(std::move(c));
    }
  }
  const double M = static_cast<double>(kept);
  std::vector<double> own;
  for (int m = 0; m < count; ++m) {
    MoleculeContributions& r = result[m];
    own.clear();
    for (const Contributions& c : r.models) {
      addScaled(r.mean, c, 1.0 / M);
      own.push_back(c.prediction);
    }
    // The ensemble prediction as the prediction program forms it.
    r.mean.prediction = reported(outputSums[m] / M);
    r.spread = sampleSpread(own);
  }
  return result;
}

}  // namespace

std::vector<MoleculeContributions> explainPredictions(Tarnel& model, Molecule* const* molecules,
                                                      int count, const std::vector<double>& bounds,
                                                      int nModels, int panels, double tolerance) {
  const std::vector<std::string> names = model.readModelNames(nModels);
  return explainEach(model, molecules, count, bounds, panels, tolerance, 0, [&](int i) -> Tarnel* {
    if (i >= static_cast<int>(names.size())) return nullptr;
    model.read(model.filePath("ONN" + names[i]), model.filePath("MNN" + names[i]));
    return &model;
  });
}

std::vector<MoleculeContributions> explainLoadedModels(const std::vector<Tarnel*>& kept, Molecule* const* molecules,
                                                       int count, const std::vector<double>& bounds, int panels,
                                                       double tolerance, int target) {
  if (kept.empty()) fatal("explainLoadedModels: no kept model\n");
  return explainEach(*kept[0], molecules, count, bounds, panels, tolerance, target, [&](int i) -> Tarnel* {
    return i < static_cast<int>(kept.size()) ? kept[i] : nullptr;
  });
}

MoleculeContributions meanOverEnsembles(const std::vector<MoleculeContributions>& ensembles) {
  if (ensembles.empty()) fatal("meanOverEnsembles: no ensemble to average\n");
  MoleculeContributions result;
  const double factor = 1.0 / static_cast<double>(ensembles.size());
  std::vector<double> predictions;
  for (const MoleculeContributions& e : ensembles) {
    if (e.mean.atoms.size() != ensembles[0].mean.atoms.size())
      fatal("meanOverEnsembles: the ensembles explain molecules of different sizes\n");
    addScaled(result.mean, e.mean, factor);
    predictions.push_back(e.mean.prediction);
    result.models.push_back(e.mean);
  }
  double sum = 0.0;
  for (double p : predictions) sum += p;
  result.mean.prediction = sum / static_cast<double>(predictions.size());
  result.spread = sampleSpread(predictions);
  return result;
}
