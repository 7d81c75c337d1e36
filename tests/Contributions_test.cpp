// Per-atom contributions of a model directory's kept models: they add up to the
// prediction program's ensemble prediction, and the known cases come out.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

#include "Contributions.h"
#include "Tarnel.h"
#include "modelFixtures.h"

using namespace modelFixtures;
using testSupport::ScratchDir;

namespace {

const std::vector<double> kBounds = {-7.0, 2.0, -0.5, 0.5, -2.0, 6.0};

TestMolecule cyclohexane() {
  return {{"C", "C", "C", "C", "C", "C"}, {{0, 1, 1}, {1, 2, 1}, {2, 3, 1}, {3, 4, 1}, {4, 5, 1}, {5, 0, 1}}, 0.0, 3.4};
}

TestMolecule kekuleBenzene() {
  return {{"C", "C", "C", "C", "C", "C"}, {{0, 1, 2}, {1, 2, 1}, {2, 3, 2}, {3, 4, 1}, {4, 5, 2}, {5, 0, 1}}, 0.0, 2.1};
}

TestMolecule methaneWithHydrogens() { return star({"C", "H", "H", "H", "H"}, {1, 1, 1, 1}); }

// Three kept models with their own weights, as training leaves them.
void writeKeptModels(Tarnel& model, const std::string& dir) {
  std::ofstream(dir + "/models") << "4\n9\n2\n";
  for (int epoch : {4, 9, 2}) {
    model.initWeights(100 + epoch);
    // Weights large enough that the networks work in their curved range.
    for (Layer* layer : {model.MNN->lower.get(), model.MNN->upper.get(), model.ONN->lower.get(), model.ONN->upper.get()})
      for (double& w : layer->W) w *= 2.5;
    std::ofstream onn(dir + "/ONN" + std::to_string(epoch)), mnn(dir + "/MNN" + std::to_string(epoch));
    model.write(onn, mnn);
  }
}

std::vector<TestMolecule> molecules() {
  std::vector<TestMolecule> all = {bicycle(), tricycle(), salt(), cyclohexane(), methaneWithHydrogens(),
                                   kekuleBenzene()};
  all[2].logP = -1.5;
  return all;
}

}  // namespace

// The original model with and without logP, and every model extension at once.
std::vector<myOptions> optionCases() {
  myOptions extended = smallOptions(1, 4);
  extended.childSums = extended.atomInputs = extended.parentBond = extended.linearOutput = 1;
  return {smallOptions(0, 4), smallOptions(1, 4), extended};
}

TEST(Contributions, AddUpToTheEnsemblePredictionOfEveryModelAndTheirMean) {
  for (const myOptions& options : optionCases()) {
    const int properties = options.properties;
    SCOPED_TRACE("properties " + std::to_string(properties) + ", extensions " + std::to_string(options.linearOutput));
    const auto data = loadDataSet(molecules());
    const std::vector<Molecule*> all = data->pointers();
    ScratchDir dir;
    auto model = buildModel(*data, options, dir.path().string());
    writeKeptModels(*model, dir.path().string());
    model->predictionIndices.assign(all.size(), 0);
    std::vector<double> spread;
    testing::internal::CaptureStdout();
    const std::vector<double> predicted = model->predictTarget(all.data(), kBounds, 10, &spread);
    testing::internal::GetCapturedStdout();

    const std::vector<MoleculeContributions> explained =
        explainPredictions(*model, all.data(), data->numMolecules, kBounds, 10);
    ASSERT_EQ(explained.size(), all.size());
    for (std::size_t m = 0; m < all.size(); ++m) {
      SCOPED_TRACE("molecule " + std::to_string(m));
      const MoleculeContributions& e = explained[m];
      EXPECT_EQ(e.mean.prediction, predicted[m]);
      EXPECT_EQ(e.spread, spread[m]);
      ASSERT_EQ(e.models.size(), 3u);
      ASSERT_EQ(e.mean.atoms.size(), static_cast<std::size_t>(all[m]->numAtoms));
      EXPECT_LT(std::fabs(e.mean.gap()), 1e-11);
      for (const Contributions& c : e.models) EXPECT_LT(std::fabs(c.gap()), 1e-11);
      // logP 0 is the baseline's: no term then, nor without logP as an input.
      if (properties == 0 || all[m]->logP == 0.0) {
        EXPECT_EQ(e.mean.logP, 0.0);
      } else {
        EXPECT_NE(e.mean.logP, 0.0);
      }
    }
    // The baseline does not depend on the molecule.
    EXPECT_EQ(explained[0].mean.baseline, explained[1].mean.baseline);
  }
}

TEST(Contributions, AlikeAtomsContributeAlike) {
  for (const myOptions& options : optionCases()) {
    const bool extended = options.childSums == 1;
    SCOPED_TRACE(extended ? "every extension" : "original model, properties " + std::to_string(options.properties));
    const auto data = loadDataSet(molecules());
    const std::vector<Molecule*> all = data->pointers();
    ScratchDir dir;
    auto model = buildModel(*data, options, dir.path().string());
    writeKeptModels(*model, dir.path().string());
    const std::vector<MoleculeContributions> explained =
        explainPredictions(*model, all.data(), data->numMolecules, kBounds, 10);
    const std::vector<double>& ring = explained[3].mean.atoms;
    for (double c : ring) EXPECT_NEAR(c, ring[0], 1e-14);
    EXPECT_GT(std::fabs(ring[0]), 1e-6);
    // Methane with its hydrogens as atoms: each hydrogen gets its own, equal, term.
    const std::vector<double>& methane = explained[4].mean.atoms;
    for (int h = 2; h <= 4; ++h) EXPECT_NEAR(methane[h], methane[1], 1e-14);
    EXPECT_GT(std::fabs(methane[0] - methane[1]), 1e-9);
    // A Kekule benzene ring: with children summed per bond type every carbon
    // sees one single and one double bond whatever their order, so all six are
    // alike; the original model fills child slots in index order and tells
    // (single, double) from (double, single).
    const std::vector<double>& benzene = explained[5].mean.atoms;
    double unlike = 0.0;
    for (double c : benzene) unlike = std::max(unlike, std::fabs(c - benzene[0]));
    if (extended) {
      EXPECT_LT(unlike, 1e-14);
    } else {
      EXPECT_GT(unlike, 1e-9);
    }
  }
}

TEST(Contributions, MeanOverEnsemblesAveragesAndKeepsTheSum) {
  MoleculeContributions a, b;
  a.mean = {1.0, 0.5, 0.1, {0.2, 0.2}};
  b.mean = {2.0, 0.25, -0.1, {1.0, 0.85}};
  const MoleculeContributions mean = meanOverEnsembles({a, b});
  EXPECT_DOUBLE_EQ(mean.mean.prediction, 1.5);
  EXPECT_DOUBLE_EQ(mean.mean.baseline, 0.375);
  EXPECT_DOUBLE_EQ(mean.mean.atoms[1], 0.525);
  EXPECT_NEAR(mean.mean.gap(), 0.0, 1e-15);
  EXPECT_DOUBLE_EQ(mean.spread, std::sqrt(0.5));
  EXPECT_EQ(mean.models.size(), 2u);
  b.mean.atoms.push_back(0.0);
  EXPECT_NE(testSupport::fatalMessage([&] { meanOverEnsembles({a, b}); }).find("different sizes"), std::string::npos);
}
