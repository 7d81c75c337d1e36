// The model extensions on the cell evaluation: gradients against numeric
// derivatives for each and all together, invariance to atom numbering, the
// reference path refusing them, and weight files tied to the options.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "FastPath.h"
#include "FiniteDifference.h"
#include "Tarnel.h"
#include "modelFixtures.h"

using namespace modelFixtures;
using testSupport::fatalMessage;
using testSupport::ScratchDir;

namespace {

// A configuration under test. The name is more than a label: several tests compare it as a string
// to choose which checks apply, so renaming a variant can silently change what those loops cover.
struct Variant {
  const char* name;
  std::function<void(myOptions&)> set;
};

// "all" has to stay last, because two tests take it with variants().back(). It also switches on
// Adam, which has no variant of its own.
std::vector<Variant> variants() {
  return {{"childSums", [](myOptions& o) { o.childSums = 1; }},
          {"atomInputs", [](myOptions& o) { o.atomInputs = 1; }},
          {"parentBond", [](myOptions& o) { o.parentBond = 1; }},
          {"linearOutput", [](myOptions& o) { o.linearOutput = 1; }},
          {"all", [](myOptions& o) { o.childSums = o.atomInputs = o.parentBond = o.linearOutput = o.adam = 1; }}};
}

// The setter runs after smallOptions, so its choices win; smallOptions(1) is therefore the plain
// counterpart of extended(v).
myOptions extended(const Variant& v, int properties = 1) {
  myOptions o = smallOptions(properties);
  v.set(o);
  return o;
}

// Half the squared error, whose derivative by y is simply y - target. Each call runs a fresh
// forward pass, so a changed weight shows up in the result.
double loss(Tarnel& model, Molecule* m) {
  double attributes[1] = {m->logP};
  const double y = model.forward(m, attributes, nullptr);
  return 0.5 * (y - m->target) * (y - m->target);
}

// Pyridinium acetate with a hydrogen listed: charges, aromatic and plain
// rings, and every bond type among the children.
TestMolecule chargedMix() {
  // Bonds are zero-based atom pairs followed by a type. Atoms 0 to 5 form the ring, 6 hangs on
  // atom 0 and carries the hydrogen, 12. Atoms 7 to 11 are a second fragment with no bond to the
  // first, holding the triple bond 10-11.
  TestMolecule m{{"N", "C", "C", "C", "C", "C", "C", "C", "O", "O", "C", "C", "H"},
                 {{0, 1, 2}, {1, 2, 1}, {2, 3, 2}, {3, 4, 1}, {4, 5, 2}, {5, 0, 1}, {0, 6, 1},
                  {7, 8, 2}, {7, 9, 1}, {7, 10, 1}, {10, 11, 3}, {6, 12, 1}},
                 0.15, 0.3};
  return m;
}

// m with its atoms renumbered by perm (new index of atom i is perm[i]).
TestMolecule renumbered(const TestMolecule& m, const std::vector<int>& perm) {
  // Copying first carries over everything that does not depend on numbering. perm must hold each
  // index from 0 to atoms.size() - 1 once, or atoms would be overwritten or written out of range.
  TestMolecule r = m;
  for (size_t i = 0; i < m.atoms.size(); ++i) r.atoms[perm[i]] = m.atoms[i];
  for (auto& b : r.bonds) {
    // Only the two ends are mapped; the type in b[2] and the order of the bonds stay. With a perm
    // starting 7, 3 the bond {0, 1, 2} becomes {7, 3, 2}.
    b[0] = perm[b[0]];
    b[1] = perm[b[1]];
  }
  return r;
}

}  // namespace

TEST(ModelExtensions, GradientsMatchNumericDerivatives) {
  for (const Variant& v : variants()) {
    for (const TestMolecule& molecule : {bicycle(), tricycle(), salt(), chargedMix()}) {
      SCOPED_TRACE(std::string(v.name) + ", " + std::to_string(molecule.atoms.size()) + " atoms");
      const auto data = loadDataSet({molecule});
      ScratchDir dir;
      auto model = buildModel(*data, extended(v), dir.path().string());
      Molecule* m = data->molecules[0].get();
      const std::vector<Molecule*> list{m};
      // Must be in place before trainStep and loss run: without it the variants that change node
      // inputs are refused by the per-visit evaluation.
      const FastScope scope(*model, {{list.data(), 1}});
      // Both networks start from a zero gradient, so what is compared below comes from the single
      // trainStep on this molecule.
      model->MNN->resetGradient();
      model->ONN->resetGradient();
      double attributes[1] = {0.0};
      model->trainStep(m, attributes);
      // Both layers of both networks are checked, since an extension in the node inputs also
      // affects the gradient passed back from the output network.
      expectLayerGradients({model->MNN->lower.get(), model->MNN->upper.get(), model->ONN->lower.get(),
                            model->ONN->upper.get()},
                           [&] { return loss(*model, m); }, v.name);
    }
  }
}

// With whole-molecule inputs beside logP (or instead of it) the per-atom
// network's error must come from the descriptor part of ONN's input, after them.
TEST(ModelExtensions, GradientsMatchWithDescriptorInputs) {
  for (int properties : {1, 0}) {
    SCOPED_TRACE("properties " + std::to_string(properties));
    const auto data = loadDataSet({chargedMix()});
    Molecule* m = data->molecules[0].get();
    m->descriptorInputs = {0.7, -1.3, 2.0};
    myOptions options = extended(variants().back(), properties);
    options.descriptorInputs = 1;
    ScratchDir dir;
    auto model = buildModel(*data, options, dir.path().string());
    ASSERT_EQ(model->ONN->attributeWidth, properties + 3);
    const std::vector<Molecule*> list{m};
    const FastScope scope(*model, {{list.data(), 1}});
    model->MNN->resetGradient();
    model->ONN->resetGradient();
    std::vector<double> attributes(static_cast<std::size_t>(model->onnInputWidth()));
    model->onnInputs(*m, m->logP, attributes.data());
    model->trainStep(m, attributes.data());
    const auto descriptorLoss = [&] {
      model->onnInputs(*m, m->logP, attributes.data());
      const double y = model->forward(m, attributes.data(), nullptr);
      return 0.5 * (y - m->target) * (y - m->target);
    };
    expectLayerGradients({model->MNN->lower.get(), model->MNN->upper.get(), model->ONN->lower.get(),
                          model->ONN->upper.get()},
                         descriptorLoss, "descriptorInputs");
  }
}

TEST(ModelExtensions, ChildSumsMakePredictionsIndependentOfAtomNumbering) {
  const TestMolecule original = chargedMix();
  // Thirteen entries, one for each atom of chargedMix, with every index from 0 to 12 appearing
  // once.
  const std::vector<int> perm{7, 3, 11, 0, 9, 5, 12, 1, 10, 2, 6, 4, 8};
  const auto data = loadDataSet({original, renumbered(original, perm)});
  const std::vector<Molecule*> all = data->pointers();
  for (const Variant& v : variants()) {
    // Only these two variants sum over the children, so independence of numbering is not asked of
    // the others.
    if (std::string(v.name) != "childSums" && std::string(v.name) != "all") continue;
    SCOPED_TRACE(v.name);
    ScratchDir dir;
    auto model = buildModel(*data, extended(v), dir.path().string());
    const FastScope scope(*model, {{all.data(), 2}});
    double attributes[1] = {0.3};
    const double a = model->forward(all[0], attributes, nullptr);
    const double b = model->forward(all[1], attributes, nullptr);
    // Renumbering can change the order of floating-point additions, so the match is relative to
    // the size of the prediction and not exact.
    EXPECT_NEAR(a, b, 1e-12 * std::fabs(a));
  }
}

// No FastScope is created here, which is what sends forward and trainStep to the per-visit
// evaluation.
TEST(ModelExtensions, TheReferencePathRefusesChangedNodeInputs) {
  const auto data = loadDataSet({bicycle()});
  Molecule* m = data->molecules[0].get();
  for (const Variant& v : variants()) {
    ScratchDir dir;
    auto model = buildModel(*data, extended(v), dir.path().string());
    double attributes[1] = {0.0};
    if (!model->options.changesNodeInputs()) {
      // Adam and the linear output change nothing the reference evaluates differently.
      testing::internal::CaptureStdout();
      EXPECT_NO_THROW(model->trainStep(m, attributes)) << v.name;
      testing::internal::GetCapturedStdout();
      continue;
    }
    // The refusal has to come from prediction as well as training, and with the same text, so
    // neither entry point can quietly ignore an extension.
    const std::string message = fatalMessage([&] { model->forward(m, attributes, nullptr); });
    EXPECT_NE(message.find("PER-VISIT EVALUATION DOES NOT SUPPORT"), std::string::npos) << v.name;
    EXPECT_EQ(fatalMessage([&] { model->trainStep(m, attributes); }), message) << v.name;
  }
}

TEST(ModelExtensions, WeightFilesPredictAgainUnderTheirOptionsOnly) {
  const auto data = loadDataSet({bicycle(), tricycle(), chargedMix()});
  const std::vector<Molecule*> all = data->pointers();
  for (const Variant& v : variants()) {
    SCOPED_TRACE(v.name);
    ScratchDir dir;
    const std::string d = dir.path().string();
    auto trained = buildModel(*data, extended(v), d);
    {
      // The inner block closes both streams, which flushes them, before the files are read back.
      std::ofstream onn(d + "/ONN0"), mnn(d + "/MNN0");
      trained->write(onn, mnn);
    }
    // A separately built model that takes its weights from the files, so equal predictions show
    // that the files and the options together are enough to restore it.
    auto again = buildModel(*data, extended(v), d, 1);
    again->read(d + "/ONN0", d + "/MNN0");
    const FastScope first(*trained, {{all.data(), 3}});
    const FastScope second(*again, {{all.data(), 3}});
    // Weights are written to 16 significant digits.
    for (Molecule* m : all) {
      double attributes[1] = {m->logP};
      const double y = trained->forward(m, attributes, nullptr);
      EXPECT_NEAR(again->forward(m, attributes, nullptr), y, 1e-12 * std::fabs(y));
    }
    if (std::string(v.name) == "linearOutput") continue;
    // The weight file does not record the output activation, so only the
    // node-input extensions change the file's shape.
    ScratchDir plainDir;
    // Built in its own directory so that d keeps what the trained model left there.
    auto plain = buildModel(*data, smallOptions(1), plainDir.path().string());
    const std::string message = fatalMessage([&] { plain->read(d + "/ONN0", d + "/MNN0"); });
    // The message must name MNN0, the file whose shape depends on the node inputs.
    EXPECT_NE(message.find(d + "/MNN0"), std::string::npos) << message;
  }
}

TEST(ModelExtensions, LinearOutputIsNotBounded) {
  const auto data = loadDataSet({bicycle()});
  Molecule* m = data->molecules[0].get();
  ScratchDir dir;
  myOptions o = smallOptions(0);
  o.linearOutput = 1;
  auto model = buildModel(*data, o, dir.path().string());
  // Large equal weights push the sum well past 1 and make the expected value easy to work out by
  // hand.
  for (double& w : model->ONN->upper->W) w = 5.0;
  double attributes[1] = {0.0};
  const double y = model->forward(m, attributes, nullptr);
  // Read after forward, so these are the hidden outputs of the pass that produced y.
  const Layer& hidden = *model->ONN->lower;
  double expected = model->ONN->upper->B[0];
  for (double h : hidden.output) expected += 5.0 * h;
  EXPECT_DOUBLE_EQ(y, expected);
  // A squashing function such as tanh or the logistic could not exceed 1 in size, so this rules
  // one out.
  EXPECT_GT(std::fabs(y), 1.0);
}

TEST(ModelExtensions, RootStatesAddUpToTheDescriptor) {
  const auto data = loadDataSet({bicycle(), salt(), chargedMix()});
  const std::vector<Molecule*> all = data->pointers();
  ScratchDir dir;
  auto model = buildModel(*data, extended(variants().back()), dir.path().string());
  const RootedGraphs graphs(all.data(), data->numMolecules, FastPath::attributeTable(model->view()),
                            FastPath::otherCodesAttribute(model->view()), model->cellInputs());
  FastEval eval(*model->MNN, graphs.maxCells(), true);
  const int n = model->MNN->nOutputs;
  for (int m = 0; m < data->numMolecules; ++m) {
    const RootedGraphs::View g = graphs.molecule(m);
    ASSERT_EQ(g.numRoots, all[m]->numAtoms);
    const double attributes[1] = {all[m]->logP};
    std::vector<double> descriptor(n), sum(n, 0.0);
    eval.forward(*model->MNN, *model->ONN, g, attributes, descriptor.data());
    for (int r = 0; r < g.numRoots; ++r)
      for (int k = 0; k < n; ++k) sum[k] += eval.rootOutput(g, r)[k];
    EXPECT_EQ(sum, descriptor) << "molecule " << m;
  }
}

TEST(ModelExtensions, TheDirectoryRecordsTheExtensionsThatChangePredictions) {
  const auto data = loadDataSet({bicycle()});
  ScratchDir dir;
  const std::string d = dir.path().string(), file = d + "/extensions";
  myOptions all = extended(variants().back());
  // Called for its side effect of writing the extensions file; the model itself is dropped.
  buildModel(*data, all, d);
  EXPECT_EQ(testSupport::readText(file), "childSums 1\natomInputs 1\nparentBond 1\nadam 1\nlinearOutput 1\n");
  struct Case {
    const char* name;
    std::function<void(myOptions&)> change;
    // Otherwise a fragment that the fatal message must contain.
    const char* refusal;  // "" when accepted
  };
  const Case cases[] = {
      {"the same", [](myOptions&) {}, ""},
      {"without Adam, which only trains", [](myOptions& o) { o.adam = 0; }, ""},
      {"without the linear output", [](myOptions& o) { o.linearOutput = 0; },
       "WAS TRAINED WITH EXTENSIONS childSums atomInputs parentBond linearOutput; ITS OPTIONS GIVE childSums "
       "atomInputs parentBond\n"},
      {"none", [](myOptions& o) { o = smallOptions(1); }, "ITS OPTIONS GIVE none\n"},
  };
  for (const Case& c : cases) {
    // Each case starts again from the full set, so changes do not pile up.
    myOptions o = all;
    c.change(o);
    if (*c.refusal == 0) {
      EXPECT_NO_THROW(Tarnel::checkExtensions(file, o)) << c.name;
    } else {
      const std::string message = fatalMessage([&] { Tarnel::checkExtensions(file, o); });
      EXPECT_NE(message.find(c.refusal), std::string::npos) << c.name << ": " << message;
    }
  }
  // Training again without extensions leaves no file: such a directory predicts
  // only under options without them.
  buildModel(*data, smallOptions(1), d);
  EXPECT_FALSE(std::filesystem::exists(file));
  // A missing file counts as a directory trained with no extensions, which does not match options
  // that have them.
  EXPECT_NE(fatalMessage([&] { Tarnel::checkExtensions(file, all); }).find("WAS TRAINED WITH EXTENSIONS none"),
            std::string::npos);
  // Values other than 0 and 1 are refused, and the message quotes the key, not the value.
  testSupport::writeText(file, "childSums 2\n");
  EXPECT_EQ(fatalMessage([&] { Tarnel::checkExtensions(file, all); }),
            "THE extensions FILE " + file + " HOLDS \"childSums\", EXPECTED AN EXTENSION KEY AND 0 OR 1\n");
}
