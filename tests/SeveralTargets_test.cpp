// A model of several outputs: the gradients of the masked multi-target loss
// and of the sigmoid cross-entropy against numeric derivatives on both
// evaluations, a missing label adding exactly nothing to a batch's gradient,
// and training and prediction with the per-target logs and values.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "FastPath.h"
#include "FiniteDifference.h"
#include "Tarnel.h"
#include "modelFixtures.h"

using namespace modelFixtures;
using testSupport::ScratchDir;

namespace {

const double NA = std::nan("");

myOptions severalOutputs(int targets, bool classification) {
  myOptions o = smallOptions(1);
  o.ONN_OUTPUTS_NUMBER = targets;
  o.classification = classification ? 1 : 0;
  return o;
}

// Sets a molecule's normalised labels (and the raw ones to the same values).
void label(Molecule& m, const std::vector<double>& labels) {
  m.target = m.rawTarget = labels[0];
  m.moreTargets.assign(labels.begin() + 1, labels.end());
  m.moreRawTargets = m.moreTargets;
}

double lossOf(Tarnel& model, Molecule* m) {
  double attributes[1] = {m->logP};
  model.forward(m, attributes, nullptr);
  return model.outputLoss.loss(model.ONN->outputs().data(), model.labelsOf(*m));
}

std::vector<Layer*> layers(Tarnel& model) {
  return {model.MNN->lower.get(), model.MNN->upper.get(), model.ONN->lower.get(), model.ONN->upper.get()};
}

std::vector<double> gradients(Tarnel& model) {
  std::vector<double> g;
  for (Layer* l : layers(model)) {
    g.insert(g.end(), l->dW.begin(), l->dW.end());
    g.insert(g.end(), l->dB.begin(), l->dB.end());
  }
  return g;
}

struct Setting {
  const char* name;
  int targets;
  bool classification;
  std::vector<std::vector<double>> labels;  // per molecule of the batch
};

std::vector<Setting> settings() {
  return {{"regression", 3, false, {{0.2, NA, -0.3}, {NA, 0.4, 0.1}, {-0.45, 0.0, NA}}},
          {"classification", 2, true, {{1, NA}, {0, 1}, {NA, 0}}}};
}

std::unique_ptr<DataSet> batch() { return loadDataSet({bicycle(), tricycle(), salt()}); }

}  // namespace

TEST(SeveralTargets, GradientsMatchNumericDerivativesOnBothEvaluations) {
  for (const Setting& s : settings()) {
    for (bool fast : {false, true}) {
      SCOPED_TRACE(std::string(s.name) + (fast ? ", cells" : ", per visit"));
      auto data = batch();
      ScratchDir dir;
      auto model = buildModel(*data, severalOutputs(s.targets, s.classification), dir.path().string());
      if (s.classification) model->outputLoss.setClassWeights({1.0, 2.5}, {3.0, 1.0});
      Molecule* m = data->molecules[0].get();
      label(*m, s.labels[1]);
      const std::vector<Molecule*> list{m};
      std::unique_ptr<FastScope> scope;
      if (fast) scope = std::make_unique<FastScope>(*model, std::initializer_list<MoleculeList>{{list.data(), 1}});
      model->MNN->resetGradient();
      model->ONN->resetGradient();
      double attributes[1] = {0.0};
      model->trainStep(m, attributes);
      expectLayerGradients(layers(*model), [&] { return lossOf(*model, m); }, s.name);
    }
  }
}

TEST(SeveralTargets, AMissingLabelAddsNothingToTheBatchGradient) {
  // The loss is a sum over labelled cells, so a batch's gradient with some
  // labels missing plus the gradient of those labels alone is the gradient of
  // all labels: a missing label read as 0, or labels of the wrong target,
  // break the sum.
  for (const Setting& s : settings()) {
    SCOPED_TRACE(s.name);
    auto data = batch();
    ScratchDir dir;
    auto model = buildModel(*data, severalOutputs(s.targets, s.classification), dir.path().string());
    const std::vector<Molecule*> all = data->pointers();
    const FastScope scope(*model, {{all.data(), 3}});
    const auto batchGradient = [&](const std::function<double(int i, int k)>& labelAt) {
      model->MNN->resetGradient();
      model->ONN->resetGradient();
      for (int i = 0; i < 3; ++i) {
        std::vector<double> labels;
        for (int k = 0; k < s.targets; ++k) labels.push_back(labelAt(i, k));
        label(*all[i], labels);
        double attributes[1] = {0.0};
        model->trainStep(all[i], attributes);
      }
      return gradients(*model);
    };
    // Every label present: the missing ones of the setting get a value.
    const auto full = [&](int i, int k) {
      const double given = s.labels[i][k];
      return std::isnan(given) ? (s.classification ? 1.0 : 0.35) : given;
    };
    const std::vector<double> all_ = batchGradient(full);
    const std::vector<double> masked = batchGradient([&](int i, int k) { return s.labels[i][k]; });
    const std::vector<double> rest =
        batchGradient([&](int i, int k) { return std::isnan(s.labels[i][k]) ? full(i, k) : NA; });
    for (std::size_t j = 0; j < all_.size(); ++j)
      EXPECT_NEAR(masked[j] + rest[j], all_[j], 1e-13 * std::max(1.0, std::fabs(all_[j]))) << "entry " << j;
  }
}
