// The fast evaluation held to the per-visit reference on ring-rich molecules:
// predictions to the last bits of tanh, one molecule's accumulated gradients, one training epoch.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "FastPath.h"
#include "Tarnel.h"
#include "VectorTanh.h"
#include "modelFixtures.h"

using namespace modelFixtures;
using testSupport::ScratchDir;

namespace {

// Norbornane: a six-ring bridged across by one carbon.
TestMolecule norbornane() {
  return {{"C", "C", "C", "C", "C", "C", "C"},
          {{0, 1, 1}, {1, 2, 1}, {2, 3, 1}, {3, 4, 1}, {4, 5, 1}, {5, 0, 1}, {0, 6, 1}, {6, 3, 1}},
          0.2, 0.5};
}

// Adamantane: four bridgeheads, each pair joined through one CH2 (made an N or O
// here and there so the vocabulary has more than one element).
TestMolecule adamantane() {
  return {{"C", "C", "C", "C", "C", "N", "C", "C", "O", "C"},
          {{0, 4, 1}, {4, 1, 1}, {0, 5, 1}, {5, 2, 1}, {0, 6, 1}, {6, 3, 1},
           {1, 7, 1}, {7, 2, 1}, {1, 8, 1}, {8, 3, 1}, {2, 9, 1}, {9, 3, 1}},
          -0.4, 0.1};
}

// Cubane: every atom on three four-rings.
TestMolecule cubane() {
  return {{"C", "C", "C", "C", "C", "C", "C", "C"},
          {{0, 1, 1}, {1, 2, 1}, {2, 3, 1}, {3, 0, 1}, {4, 5, 1}, {5, 6, 1}, {6, 7, 1}, {7, 4, 1},
           {0, 4, 1}, {1, 5, 1}, {2, 6, 1}, {3, 7, 1}},
          0.6, -0.3};
}

// Disodium oxalate: two identical isolated ions beside one fragment.
TestMolecule oxalate() {
  return {{"Na", "O", "C", "C", "O", "O", "O", "Na"},
          {{1, 2, 1}, {2, 3, 1}, {3, 4, 1}, {2, 5, 2}, {3, 6, 2}},
          -0.1, -0.6};
}

// Cyclohexanol with every hydrogen as an atom.
TestMolecule cyclohexanolWithHydrogens() {
  TestMolecule m{{"C", "C", "C", "C", "C", "C", "O"},
                 {{0, 1, 1}, {1, 2, 1}, {2, 3, 1}, {3, 4, 1}, {4, 5, 1}, {5, 0, 1}, {0, 6, 1}},
                 0.45, 0.35};
  const int hydrogens[] = {1, 2, 2, 2, 2, 2, 1};  // per heavy atom
  for (int a = 0; a < 7; ++a)
    for (int k = 0; k < hydrogens[a]; ++k) {
      m.bonds.push_back({a, static_cast<int>(m.atoms.size()), 1});
      m.atoms.push_back("H");
    }
  return m;
}

std::vector<TestMolecule> ringRich() {
  return {bicycle(), tricycle(), norbornane(), adamantane(), cubane(), salt(), oxalate(),
          cyclohexanolWithHydrogens()};
}

// The demo's network sizes and a small one with few outputs.
myOptions sized(int properties, int mnnHidden, int mnnOutputs, int onnHidden) {
  myOptions o = smallOptions(properties, mnnOutputs);
  o.MNN_HIDDEN_UNITS = mnnHidden;
  o.ONN_HIDDEN_UNITS = onnHidden;
  o.batchBlocks = 3;
  return o;
}

std::vector<myOptions> optionCases() {
  return {sized(0, 4, 3, 3), sized(1, 4, 3, 3), sized(1, 10, 8, 10), sized(0, 16, 8, 16)};
}

bool sameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// The fast path's tanh is within 2 ulp of std::tanh, which the reference uses; a
// few cells deep, with weights below 1, the outputs (at most 1 in size) differ by
// some 1e-15, so 1e-12 catches any wrong term while allowing those last bits.
constexpr double outputTolerance = 1e-12;

bool near(double a, double b) {
  return std::fabs(a - b) <= outputTolerance * std::max({1.0, std::fabs(a), std::fabs(b)});
}

// Largest |a - b| / max(|a|, |b|) over two arrays (0 where both are 0).
double relativeGap(const std::vector<double>& a, const std::vector<double>& b) {
  double worst = 0.0;
  for (size_t i = 0; i < a.size(); ++i) {
    const double scale = std::max(std::fabs(a[i]), std::fabs(b[i]));
    if (scale > 0) worst = std::max(worst, std::fabs(a[i] - b[i]) / scale);
  }
  return worst;
}

std::vector<const Layer*> layers(const Tarnel& model) {
  return {model.MNN->lower.get(), model.MNN->upper.get(), model.ONN->lower.get(),
          model.ONN->upper.get()};
}

double worstGap(const Tarnel& a, const Tarnel& b, bool gradients) {
  double worst = 0.0;
  const auto la = layers(a), lb = layers(b);
  for (size_t i = 0; i < la.size(); ++i) {
    worst = std::max(worst, gradients ? relativeGap(la[i]->dW, lb[i]->dW) : relativeGap(la[i]->W, lb[i]->W));
    worst = std::max(worst, gradients ? relativeGap(la[i]->dB, lb[i]->dB) : relativeGap(la[i]->B, lb[i]->B));
  }
  return worst;
}

// One epoch as the training loop runs it: shuffled order, an update every
// batchBlocks molecules and one at the end.
void epoch(Tarnel& model, const std::vector<Molecule*>& molecules) {
  const int T = static_cast<int>(molecules.size());
  const std::vector<int> perm = Tarnel::shuffle(T, 5);
  double attributes[1] = {0.0};
  auto update = [&] {
    model.ONN->updateWeightsClipped(0.05);
    model.MNN->updateWeightsClipped(0.05);
    model.ONN->resetGradient();
    model.MNN->resetGradient();
  };
  for (int p = 0; p < T; ++p) {
    model.trainStep(molecules[perm[p]], attributes);
    if (p > 0 && p % model.options.batchBlocks == 0) update();
  }
  update();
}

}  // namespace

TEST(FastEval, PredictionsAndDescriptorsAgreeWithTheReference) {
  const auto data = loadDataSet(ringRich());
  const std::vector<Molecule*> all = data->pointers();
  for (const myOptions& options : optionCases()) {
    ScratchDir dir;
    auto model = buildModel(*data, options, dir.path().string());
    const int n = options.MNN_OUTPUTS_NUMBER;
    FastPath fast(model->view(), {{all.data(), data->numMolecules}});
    for (int m = 0; m < data->numMolecules; ++m) {
      SCOPED_TRACE("molecule " + std::to_string(m) + ", MNN hidden " +
                   std::to_string(options.MNN_HIDDEN_UNITS) + ", properties " +
                   std::to_string(options.properties));
      const double attributes[1] = {all[m]->logP};
      std::vector<double> reference(n), fastSum(n);
      const double y = model->forward(all[m], attributes, reference.data());
      ASSERT_EQ(fast.indexOf(all[m]), m);
      const double z = fast.forward(model->view(), m, attributes, fastSum.data());
      EXPECT_TRUE(near(y, z)) << y << " vs " << z;
      for (int k = 0; k < n; ++k) EXPECT_TRUE(near(reference[k], fastSum[k])) << k;
    }
  }
}

TEST(FastEval, OneMoleculesGradientsMatchTheReference) {
  const auto data = loadDataSet(ringRich());
  const std::vector<Molecule*> all = data->pointers();
  for (const myOptions& options : optionCases()) {
    ScratchDir dirA, dirB;
    auto reference = buildModel(*data, options, dirA.path().string());
    auto fast = buildModel(*data, options, dirB.path().string());
    const FastScope scope(*fast, {{all.data(), data->numMolecules}});
    for (int m = 0; m < data->numMolecules; ++m) {
      SCOPED_TRACE("molecule " + std::to_string(m) + ", MNN hidden " +
                   std::to_string(options.MNN_HIDDEN_UNITS));
      double attributes[1] = {0.0};
      reference->MNN->resetGradient();
      reference->ONN->resetGradient();
      fast->MNN->resetGradient();
      fast->ONN->resetGradient();
      const double y = reference->trainStep(all[m], attributes);
      const double z = fast->trainStep(all[m], attributes);
      EXPECT_TRUE(near(y, z));
      // Per element: a gradient summed from cancelling paths magnifies the
      // outputs' last-bit differences (3e-12 seen).
      EXPECT_LE(worstGap(*reference, *fast, true), 1e-11);
      EXPECT_GT(std::fabs(fast->MNN->lower->dB[0]), 0.0);
    }
  }
}

TEST(FastEval, OneTrainingEpochGivesTheReferenceWeights) {
  const auto data = loadDataSet(ringRich());
  const std::vector<Molecule*> all = data->pointers();
  for (const myOptions& options : optionCases()) {
    SCOPED_TRACE("MNN hidden " + std::to_string(options.MNN_HIDDEN_UNITS) + ", properties " +
                 std::to_string(options.properties));
    ScratchDir dirA, dirB;
    auto reference = buildModel(*data, options, dirA.path().string());
    auto fast = buildModel(*data, options, dirB.path().string());
    ASSERT_EQ(worstGap(*reference, *fast, false), 0.0);
    epoch(*reference, all);
    {
      const FastScope scope(*fast, {{all.data(), data->numMolecules}});
      epoch(*fast, all);
    }
    EXPECT_LE(worstGap(*reference, *fast, false), 1e-9);
  }
}

TEST(FastEval, ScopeCoversItsListsOnlyAndCloses) {
  const auto data = loadDataSet(ringRich());
  const std::vector<Molecule*> all = data->pointers();
  ScratchDir dir;
  auto model = buildModel(*data, smallOptions(1), dir.path().string());
  {
    const FastScope outer(*model, {{all.data(), 3}, {all.data() + 1, 4}});
    ASSERT_NE(model->fastPath, nullptr);
    const FastScope inner(*model, {{all.data(), 1}});  // already open: no effect
    for (int m = 0; m < 5; ++m) EXPECT_EQ(model->fastPath->indexOf(all[m]), m);
    EXPECT_EQ(model->fastPath->indexOf(all[5]), -1);
    EXPECT_EQ(model->fastPath->graphs().size(), 5);
  }
  EXPECT_EQ(model->fastPath, nullptr);
}

TEST(FastEval, RootOutputsAreTheReferenceRootStatesAndSumToTheDescriptor) {
  const auto data = loadDataSet(ringRich());
  const std::vector<Molecule*> all = data->pointers();
  for (const myOptions& options : {sized(1, 4, 3, 3), sized(1, 10, 8, 10)}) {
    ScratchDir dir;
    auto model = buildModel(*data, options, dir.path().string());
    const int n = options.MNN_OUTPUTS_NUMBER;
    const RootedGraphs graphs(all.data(), data->numMolecules, FastPath::attributeTable(model->view()),
                              FastPath::otherCodesAttribute(model->view()));
    FastEval eval(*model->MNN, graphs.maxCells()), prepared(*model->MNN, graphs.maxCells());
    prepared.prepare(*model->MNN);
    for (int m = 0; m < data->numMolecules; ++m) {
      SCOPED_TRACE("molecule " + std::to_string(m));
      const RootedGraphs::View g = graphs.molecule(m);
      const double attributes[1] = {all[m]->logP};
      std::vector<double> descriptor(n), blockDescriptor(n);
      eval.forward(*model->MNN, *model->ONN, g, attributes, descriptor.data());
      // The block pass (prepared weights) gives the same descriptor.
      prepared.forwardPrepared(*model->MNN, *model->ONN, g, attributes, blockDescriptor.data());
      for (int k = 0; k < n; ++k) EXPECT_TRUE(sameBits(descriptor[k], blockDescriptor[k])) << k;

      Graph& graph = *all[m]->graph;
      graph.orderGraph();
      graph.loadNeighbours();
      NodeIOTable table;
      model->initNodeIO(all[m], table);
      std::vector<double> sum(n, 0.0);
      ASSERT_EQ(g.numRoots, graph.numNodes);
      for (int r = 0; r < graph.numNodes; ++r) {
        for (auto& record : table[r]) std::fill(record->contextualInput.begin(), record->contextualInput.end(), 0.0);
        const double* reference = model->compute(r, table[r], graph.children[r], graph.num_children[r],
                                                 graph.num_children[r][r], all[m]->bondTypes);
        const double* state = eval.rootOutput(g, r);
        for (int k = 0; k < n; ++k) {
          EXPECT_TRUE(near(reference[k], state[k])) << "root " << r << " output " << k;
          sum[k] += state[k];
        }
      }
      graph.unloadGraph();
      // The descriptor is the roots' sum, added in root order: bit for bit.
      for (int k = 0; k < n; ++k) EXPECT_TRUE(sameBits(sum[k], descriptor[k])) << k;
    }
  }
}

// Every build of the passes (portable, AVX2, AVX-512; fixed and run-time sizes;
// runs of one, five or all the cells of a level) adds the same terms in the same order:
// every output and gradient has the same bits whichever runs. Sizes: the demo's,
// and the default model's (15 hidden, 20 outputs, children summed per bond
// type, atom inputs). Besides the ring systems: one atom alone, and a branched
// chain whose levels hold more cells than a run.
TEST(FastEval, EveryBuildOfThePassesGivesTheSameBits) {
  std::vector<TestMolecule> molecules = ringRich();
  molecules.push_back({{"N"}, {}, 0.3, 0.2});
  TestMolecule branched{{"C"}, {}, -0.2, 0.4};
  const char* elements[] = {"C", "N", "O", "S", "Cl", "F", "Br", "P", "I"};
  for (int i = 1; i < 40; ++i) {
    branched.atoms.push_back(elements[(i * 7) % 9]);
    branched.bonds.push_back({(i - 1) / 2, i, 1 + i % 3});
  }
  molecules.push_back(branched);
  const auto data = loadDataSet(molecules);
  const std::vector<Molecule*> all = data->pointers();
  myOptions defaults = sized(1, 15, 20, 15);
  defaults.childSums = defaults.atomInputs = 1;
  const FastEval::Builds choices[] = {
      {512, true, 32}, {256, true, 32}, {0, true, 32}, {512, true, 5},   {256, true, 5},
      {512, true, 1},  {0, true, 1},    {512, false, 32}, {0, false, 5},   {512, true, 32, false},
  };
  for (const myOptions& options : {sized(1, 10, 8, 10), defaults}) {
    SCOPED_TRACE("MNN hidden " + std::to_string(options.MNN_HIDDEN_UNITS));
    ScratchDir dir;
    auto model = buildModel(*data, options, dir.path().string());
    const int n = options.MNN_OUTPUTS_NUMBER;
    // Outputs, descriptors and gradients of every molecule, one after the other.
    auto run = [&](const FastEval::Builds& c) {
      FastEval::choose(c);
      VectorTanh::choose(c.widest);
      std::vector<double> values;
      const FastScope scope(*model, {{all.data(), data->numMolecules}});
      for (int m = 0; m < data->numMolecules; ++m) {
        double attributes[1] = {all[m]->logP};
        std::vector<double> descriptor(n);
        values.push_back(model->forward(all[m], attributes, descriptor.data()));
        values.insert(values.end(), descriptor.begin(), descriptor.end());
        model->MNN->resetGradient();
        model->ONN->resetGradient();
        values.push_back(model->trainStep(all[m], attributes));
        for (const Layer* layer : layers(*model)) {
          values.insert(values.end(), layer->dW.begin(), layer->dW.end());
          values.insert(values.end(), layer->dB.begin(), layer->dB.end());
        }
      }
      FastEval::choose(FastEval::Builds());
      VectorTanh::choose(512);
      return values;
    };
    const std::vector<double> first = run(choices[0]);
    for (const FastEval::Builds& c : choices) {
      const std::vector<double> values = run(c);
      ASSERT_EQ(values.size(), first.size());
      EXPECT_EQ(std::memcmp(values.data(), first.data(), sizeof(double) * first.size()), 0)
          << "build " << c.widest << ", fixed sizes " << c.fixedSizes << ", level run " << c.levelRun
          << ", stored levels " << c.storedLevels;
    }
  }
}
