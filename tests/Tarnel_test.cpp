// The model: construction in both modes, node encoding, the passes checked
// against numeric derivatives, ranking, selection, prediction and statistics.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>

#include "Tarnel.h"
#include "modelFixtures.h"

using namespace modelFixtures;
using testSupport::fatalMessage;
using testSupport::readText;
using testSupport::ScratchDir;
using testSupport::writeText;

namespace {

// ½(prediction − target)² of one molecule with the model's current weights.
double loss(Tarnel& model, Molecule* m) {
  // The raw logP goes in as the attribute, whereas the gradient test gives trainStep 0.0. Where
  // the property is used, the numeric and the accumulated gradient therefore belong to the same
  // input only for molecules whose logP is 0.
  double attributes[1] = {m->logP};
  const double y = model.forward(m, attributes, nullptr);
  return 0.5 * (y - m->target) * (y - m->target);
}

// Largest relative gap between the accumulated gradient and central differences
// over every weight and bias of one layer; `scale` keeps near-zero entries honest.
double worstGap(Tarnel& model, Molecule* m, Layer& layer, double scale) {
  // Expects dW and dB to hold the gradient of exactly one trainStep already, taken at the weights
  // the model has now. Each entry costs two forward passes, one at +h and one at -h.
  double worst = 0.0;
  auto check = [&](std::vector<double>& values, const std::vector<double>& gradient) {
    for (size_t i = 0; i < values.size(); ++i) {
      const double saved = values[i];
      const double h = 1e-5;
      values[i] = saved + h;
      const double up = loss(model, m);
      values[i] = saved - h;
      const double down = loss(model, m);
      // Putting back the saved value, rather than adding h again, restores the exact bits, so
      // rounding does not drift into the differences taken for later entries.
      values[i] = saved;
      const double numeric = (up - down) / (2 * h);
      // The divisor never falls below scale. With scale 0.002, a gradient of 1e-6 that is off by
      // 1e-10 counts as a gap of 5e-8; divided by itself it would be 1e-4 and fail the 1e-6 limit
      // through rounding alone.
      const double gap = std::fabs(numeric - gradient[i]) / std::max(std::fabs(gradient[i]), scale);
      worst = std::max(worst, gap);
    }
  };
  check(layer.W, layer.dW);
  check(layer.B, layer.dB);
  return worst;
}

// Takes the maximum over weights and biases of both layers of one net. A result of 0 means that no
// gradient reached the net at all.
double largestGradient(const NNt& net) {
  double g = 0.0;
  for (const Layer* layer : {net.lower.get(), net.upper.get()}) {
    for (double v : layer->dW) g = std::max(g, std::fabs(v));
    for (double v : layer->dB) g = std::max(g, std::fabs(v));
  }
  return g;
}

}  // namespace

TEST(TarnelGradient, OneTrainingStepMatchesNumericDerivatives) {
  struct Case {
    const char* name;
    TestMolecule molecule;
  };
  const Case cases[] = {{"fused bicycle", bicycle()}, {"fused tricycle", tricycle()}, {"two-fragment salt", salt()}};
  double largestGap = 0.0;
  for (int properties : {0, 1}) {
    for (const Case& c : cases) {
      ScratchDir dir;
      auto data = loadDataSet({c.molecule});
      auto model = buildModel(*data, smallOptions(properties), dir.path().string());
      Molecule* m = data->molecules[0].get();
      // Gradients accumulate, so both nets start from zero; otherwise the sums would hold more
      // than this one step and could not match the derivative of a single loss.
      model->MNN->resetGradient();
      model->ONN->resetGradient();
      double attributes[1] = {0.0};
      model->trainStep(m, attributes);
      for (NNt* net : {model->MNN.get(), model->ONN.get()}) {
        // Each net gets its own scale, a thousandth of its largest gradient entry, so a net with
        // small gradients is not measured against the other's. The assertion stops a net whose
        // gradient is zero throughout, which would leave nothing to compare and a zero divisor.
        const double scale = 1e-3 * largestGradient(*net);
        ASSERT_GT(scale, 0.0) << c.name;
        for (Layer* layer : {net->lower.get(), net->upper.get()}) {
          const double gap = worstGap(*model, m, *layer, scale);
          largestGap = std::max(largestGap, gap);
          EXPECT_LT(gap, 1e-6)
              << c.name << " properties " << properties << (net == model->MNN.get() ? " MNN" : " ONN");
        }
      }
    }
  }
  std::cout << "largest relative gradient gap: " << largestGap << std::endl;
}

TEST(TarnelConstruction, ChildSlotsInputsAndFiles) {
  struct Case {
    std::vector<TestMolecule> molecules;
    int mnnOutputs;
    int maxChildren, totalInputs;
    std::string totalAtoms;
  };
  // TOTAL_INPUTS follows maxChildren * (mnnOutputs + 1) + 1: the rows give 0 * 4 + 1 = 1, 4 * 6 +
  // 1 = 25 and 2 * 3 + 1 = 7. MAX_CHILDREN is the largest need over the whole data set, so in the
  // last row the three-atom chain decides with 2. The vocabulary lists each element once, in order
  // of first appearance; the second C of the star adds no line.
  const Case cases[] = {
      {{{{"Cl"}, {}, 1, 0}, {{"Na"}, {}, 2, 0}}, 3, 0, 1, "Cl\nNa\n"},
      {{star({"C", "O", "N", "C", "Br"}, {1, 2, 1, 1})}, 5, 4, 25, "C\nO\nN\nBr\n"},
      {{{{"C", "C", "O"}, {{0, 1, 1}, {1, 2, 1}}, 1, 0}, {{"N", "C"}, {{0, 1, 1}}, 2, 0}}, 2, 2, 7, "C\nO\nN\n"},
  };
  for (const Case& c : cases) {
    ScratchDir dir;
    auto data = loadDataSet(c.molecules);
    auto model = buildModel(*data, smallOptions(0, c.mnnOutputs), dir.path().string());
    EXPECT_EQ(model->MAX_CHILDREN, c.maxChildren);
    EXPECT_EQ(model->TOTAL_INPUTS, c.totalInputs);
    EXPECT_EQ(readText((dir.path() / "MAX_CHILDREN").string()), std::to_string(c.maxChildren));
    EXPECT_EQ(readText((dir.path() / "totalAtoms").string()), c.totalAtoms);
    // One block per child slot: the child's MNN outputs plus one value for the bond type.
    EXPECT_EQ(model->MNN->nContextual, c.maxChildren * (c.mnnOutputs + 1));
  }
}

TEST(TarnelConstruction, PredictionModeChecksVocabularyAndChildSlots) {
  ScratchDir dir;
  const std::string d = dir.path().string();
  auto training = loadDataSet({star({"C", "O", "N", "S"}, {1, 2, 1}), {{"Cl"}, {}, 0, 0}});
  // The model itself is dropped at once; the build matters for the totalAtoms and MAX_CHILDREN
  // files it leaves in d. They hold five elements (C, O, N, S, Cl) and 3, and the cases below are
  // judged against them.
  buildModel(*training, smallOptions(0), d);
  struct Case {
    const char* name;
    std::vector<TestMolecule> molecules;
    std::string totalAtoms, maxChildren;  // file contents; "-" keeps, "" removes
    std::string error;                    // "" when accepted
  };
  const std::string childLine = d + "/MAX_CHILDREN\nCANNOT OPEN MAX_CHILDREN FILE FOR READING\n";
  // Needing less than the training set is accepted, needing more is not. In the case with one slot
  // too many, the centre has four neighbours against 3 slots, while its three elements against 5
  // are merely reported. A missing MAX_CHILDREN file and one holding text end in the same message.
  const Case cases[] = {
      {"subset in another order", {{{"S", "C"}, {{0, 1, 1}}, 0, 0}}, "-", "-", ""},
      {"exactly MAX_CHILDREN", {star({"C", "O", "O", "O"}, {1, 1, 1})}, "-", "-", ""},
      {"blank-separated vocabulary", {{{"Cl"}, {}, 0, 0}}, "C O N S Cl", "-", ""},
      {"unknown element", {{{"C", "Br"}, {{0, 1, 1}}, 0, 0}}, "-", "-",
       "TEST SET CONTAINS AN ATOM WHICH IS NOT INSIDE THE TRAINING SET\n"},
      {"one child slot too many", {star({"C", "O", "O", "O", "N"}, {1, 1, 1, 1})}, "-", "-",
       "MAX_CHILDREN=3\nMAX_CHILDRENPredict=4\ntotalAtoms=5\ntotalAtomsPredict=3\n"},
      {"MAX_CHILDREN missing", {{{"C"}, {}, 0, 0}}, "-", "", childLine},
      {"MAX_CHILDREN not an integer", {{{"C"}, {}, 0, 0}}, "-", "three", childLine},
  };
  // Read once before the loop, because the cases overwrite both files and "-" must bring back the
  // contents from training.
  const std::string atoms = readText(d + "/totalAtoms"), children = readText(d + "/MAX_CHILDREN");
  for (const Case& c : cases) {
    writeText(d + "/totalAtoms", c.totalAtoms == "-" ? atoms : c.totalAtoms);
    // Removed for every case, so that "" really leaves no file behind. Removing a file that is
    // already gone is not an error for std::filesystem::remove.
    std::filesystem::remove(d + "/MAX_CHILDREN");
    if (c.maxChildren != "") writeText(d + "/MAX_CHILDREN", c.maxChildren == "-" ? children : c.maxChildren);
    auto data = loadDataSet(c.molecules);
    if (c.error.empty()) {
      auto model = buildModel(*data, smallOptions(0), d, 1);
      // The sizes come from the files, not from the molecules given: a lone Cl needs no child slot
      // and one element, yet the model keeps 3 and 5 so that trained weights still fit.
      EXPECT_EQ(model->MAX_CHILDREN, 3) << c.name;
      EXPECT_EQ(model->ATOM_NUMBER, 5) << c.name;
    } else {
      EXPECT_EQ(fatalMessage([&] { buildModel(*data, smallOptions(0), d, 1, false); }), c.error) << c.name;
    }
  }
}

TEST(TarnelConstruction, AtomCodesRoundTrip) {
  for (int code = 0; code < 75; ++code) EXPECT_EQ(Molecule::translateU(Molecule::unTranslateU(code)), code);
  EXPECT_EQ(Molecule::unTranslateU(75), "None");
  EXPECT_EQ(Molecule::unTranslateU(-1), "None");
}

TEST(NodeIO, RecordsStartAtZeroAndEncodeTheElement) {
  NodeIO record(3, 9, 2);
  for (const auto* part : {&record.attributeInput, &record.contextualInput, &record.output}) {
    for (double v : *part) EXPECT_EQ(v, 0.0);
  }
  // The position in the given list sets the 1, so the order of the vocabulary is part of the
  // encoding: H is third here and gives {0, 0, 1}. An element not in the list leaves the record at
  // zero without an error.
  record.categoricalInit("H", {"C", "O", "H"});
  EXPECT_EQ(record.attributeInput, (std::vector<double>{0, 0, 1}));
  NodeIO unknown(3, 0, 2);
  unknown.categoricalInit("Br", {"C", "O", "H"});
  EXPECT_EQ(unknown.attributeInput, (std::vector<double>{0, 0, 0}));
}

TEST(TarnelPasses, ChildBlocksHoldChildStatesAndBondTypes) {
  ScratchDir dir;
  auto data = loadDataSet({star({"C", "N", "O", "S"}, {1, 2, 3}), {{"C"}, {}, 0, 0}});
  auto model = buildModel(*data, smallOptions(0, 2), dir.path().string());
  ASSERT_EQ(model->MAX_CHILDREN, 3);
  Molecule* m = data->molecules[0].get();
  // The passes are driven by hand here, so the graph is ordered and its neighbours loaded before
  // initNodeIO, and unloaded at the end. The calls to forward further down need no such
  // preparation by the caller.
  m->graph->orderGraph();
  m->graph->loadNeighbours();
  NodeIOTable table;
  model->initNodeIO(m, table);
  std::vector<double> sum(2, 0.0);
  model->forwardMNN(m, table, sum.data());
  // table[r][v] is the record of atom v when the molecule is viewed as a tree with root r. With
  // two MNN outputs a child block is three values wide: for child 1, the O on a double bond,
  // entries 3 and 4 repeat the output of table[0][2] and entry 5 is 2.0.
  const NodeIO& centre = *table[0][0];
  EXPECT_EQ(centre.attributeInput, (std::vector<double>{1, 0, 0, 0}));
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(centre.contextualInput[i * 3 + 2], i + 1.0);
    EXPECT_EQ(centre.contextualInput[i * 3 + 0], table[0][i + 1]->output[0]);
    EXPECT_EQ(centre.contextualInput[i * 3 + 1], table[0][i + 1]->output[1]);
  }
  // A leaf under its own root has the centre as only child, in block 0.
  EXPECT_EQ(table[2][2]->contextualInput[2], 2.0);
  // Entry 5 is the bond type of block 1. It stays 0 because a leaf as root has one child, and
  // slots without a child keep their initial zeros.
  EXPECT_EQ(table[2][2]->contextualInput[5], 0.0);
  // Only the record of each root in its own tree counts towards the molecule's sum. The roots are
  // added in order 0 to 3, since the comparison is exact and another order of additions could
  // change the last bit.
  double d[2] = {0, 0};
  for (int r = 0; r < 4; ++r) {
    d[0] += table[r][r]->output[0];
    d[1] += table[r][r]->output[1];
  }
  EXPECT_EQ(sum[0], d[0]);
  EXPECT_EQ(sum[1], d[1]);
  table.clear();
  m->graph->unloadGraph();

  // Single atom: its state is MNN of the one-hot code alone; forward is repeatable.
  Molecule* single = data->molecules[1].get();
  double attributes[1] = {0.0};
  double descriptor[2];
  const double first = model->forward(single, attributes, descriptor);
  // The nine zeros are the three empty child blocks of three values each. Both temporary vectors
  // live until the end of the full expression, so their data pointers stay valid during the call.
  model->MNN->forward(std::vector<double>{1, 0, 0, 0}.data(), std::vector<double>(9, 0.0).data());
  EXPECT_EQ(descriptor[0], model->MNN->upper->output[0]);
  EXPECT_EQ(model->forward(single, attributes, nullptr), first);
}

TEST(TarnelTraining, ShuffleIsAPermutationFixedBySeed) {
  EXPECT_EQ(Tarnel::shuffle(1, 9), std::vector<int>{0});
  EXPECT_TRUE(Tarnel::shuffle(0, 9).empty());
  std::vector<int> p = Tarnel::shuffle(50, 5);
  EXPECT_EQ(p, Tarnel::shuffle(50, 5));
  std::sort(p.begin(), p.end());
  for (int i = 0; i < 50; ++i) EXPECT_EQ(p[i], i);
}

TEST(TarnelTraining, RankingIsStableLeavesNaNAndSkipsUnvalidatedRows) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* name;
    EpochErrors rows;
    std::vector<double> order;  // epoch numbers of the ranked rows
  };
  // Rows are {epoch, error}, and epoch -1 marks a row that was never validated. NaN compares false
  // with everything, so the 1.0 behind it does not move past it, although it is smaller than the
  // 2.0 in front. In the last case the return value is 2, and epochs 3 and 2 end up in the first
  // two rows.
  const Case cases[] = {
      {"ties keep the earlier epoch", {{0, 1.0}, {1, 1.0}, {2, 0.5}, {3, 1.0}}, {2, 0, 1, 3}},
      {"NaN row stays in place", {{0, 2.0}, {1, nan}, {2, 1.0}}, {0, 1, 2}},
      {"rows before a restart are left out", {{-1, 0}, {-1, 0}, {2, 0.3}, {3, 0.1}}, {3, 2}},
  };
  // Copied by value because rankEpochs reorders the rows in place and the table is const.
  for (Case c : cases) {
    const int validated = Tarnel::rankEpochs(c.rows);
    ASSERT_EQ(validated, static_cast<int>(c.order.size())) << c.name;
    for (int k = 0; k < validated; ++k) EXPECT_EQ(c.rows[k][0], c.order[k]) << c.name;
  }
}

namespace {

// The two numbers after the bonds are target and logP; the descriptor test relies on molecule 2
// having target 0.7. The helper below refers to these molecules by position, so inserting one
// changes the training and validation sets.
std::vector<TestMolecule> smallTrainingSet() {
  return {bicycle(), salt(), {{"C", "O"}, {{0, 1, 1}}, 0.7, 0.1}, {{"C", "C", "N"}, {{0, 1, 1}, {1, 2, 3}}, -0.4, 0.3},
          {{"Cl"}, {}, 0.2, 0.2}, {{"C", "C", "C", "O"}, {{0, 1, 1}, {1, 2, 1}, {1, 3, 2}}, -0.1, 0.0}};
}

// Runs training quietly on molecules 0..3, validating on 4 and 5; returns the bounds.
std::vector<double> train(Tarnel& model, const DataSet& data, const std::vector<int>& validation = {4, 5},
                          bool quiet = true) {
  // The index lists and the pointer arrays must describe the same molecules in the same order. The
  // pointers are borrowed from data, which has to outlive the call.
  model.trainIndices = {0, 1, 2, 3};
  model.validationIndices = validation;
  std::vector<Molecule*> trainSet, validationSet;
  for (int i : model.trainIndices) trainSet.push_back(data.molecules[i].get());
  for (int i : model.validationIndices) validationSet.push_back(data.molecules[i].get());
  // Order of the bounds: target minimum and maximum, the ends of the scaled range, logP minimum
  // and maximum.
  const std::vector<double> bounds = {-1.0, 1.0, -0.5, 0.5, 0.0, 1.0};
  // googletest allows one stdout capture at a time, and this one ends only if trainAndValidate
  // returns. Calls that expect a fatal message therefore pass quiet = false.
  if (quiet) testing::internal::CaptureStdout();
  model.trainAndValidate(trainSet.data(), validationSet.data(), bounds, kKeptEpochs);
  if (quiet) testing::internal::GetCapturedStdout();
  return bounds;
}

// Counts newline characters, so a last line without one is not counted.
int lines(const std::string& text) { return static_cast<int>(std::count(text.begin(), text.end(), '\n')); }

}  // namespace

TEST(TarnelTraining, TenAndTwelveEpochsKeepTheTenBest) {
  for (int epochs : {10, 12}) {
    ScratchDir dir;
    const std::string d = dir.path().string();
    auto data = loadDataSet(smallTrainingSet());
    myOptions options = smallOptions(1);
    options.nEpochs = epochs;
    options.epsEpoch = epochs;
    auto model = buildModel(*data, options, d);
    writeText(d + "/models", "99\n98\n");  // an earlier run's list is replaced
    train(*model, *data);
    EpochErrors rows;
    // The expected list is rebuilt independently from the log: one rmse, aae and r2 triple per
    // epoch, ranked again by rmse. A token that does not parse as a number ends the loop early,
    // which the size check then reports.
    std::istringstream log(readText(d + "/logValidationError"));
    double rmse, aae, r2;
    for (int e = 0; log >> rmse >> aae >> r2; ++e) rows.push_back({static_cast<double>(e), rmse});
    ASSERT_EQ(static_cast<int>(rows.size()), epochs);
    Tarnel::rankEpochs(rows);
    std::string expectedModels;
    for (int k = 0; k < 10; ++k) expectedModels += std::to_string(static_cast<int>(rows[k][0])) + "\n";
    EXPECT_EQ(readText(d + "/models"), expectedModels);
    // With 12 epochs the two worst must have lost both weight files; with 10 every epoch is kept,
    // so nothing may be deleted.
    for (int k = 0; k < epochs; ++k) {
      const std::string name = std::to_string(static_cast<int>(rows[k][0]));
      EXPECT_EQ(std::filesystem::exists(d + "/MNN" + name), k < 10) << name;
      EXPECT_EQ(std::filesystem::exists(d + "/ONN" + name), k < 10) << name;
    }
    EXPECT_EQ(readText(d + "/flagVal"), "DONE");
    EXPECT_EQ(lines(readText(d + "/logTPVal")), 2);
    EXPECT_EQ(lines(readText(d + "/logError")), epochs);
  }
}

TEST(TarnelTraining, RefusesWhatCannotSelectAModel) {
  ScratchDir dir;
  auto data = loadDataSet(smallTrainingSet());
  auto model = buildModel(*data, smallOptions(0), dir.path().string());
  EXPECT_EQ(fatalMessage([&] { train(*model, *data, {4}, false); }),
            "THE VALIDATION SET HOLDS 1 MOLECULES: AT LEAST 2 ARE NEEDED TO SELECT A MODEL\n");
  // Two outputs are accepted when the model is built; the refusal comes only once training starts
  // with one target per molecule.
  myOptions two = smallOptions(0);
  two.ONN_OUTPUTS_NUMBER = 2;
  auto wide = buildModel(*data, two, dir.path().string());
  EXPECT_EQ(fatalMessage([&] { train(*wide, *data, {4, 5}, false); }),
            "ONN_OUTPUTS_NUMBER is 2: the data set gives 1 target per molecule (training needs one output per "
            "target)\n");
}

TEST(TarnelPrediction, ModelsFileDecidesTheEnsemble) {
  ScratchDir dir;
  const std::string d = dir.path().string();
  auto data = loadDataSet(smallTrainingSet());
  auto model = buildModel(*data, smallOptions(1), d);
  const std::vector<double> bounds = train(*model, *data);
  std::vector<Molecule*> all = data->pointers();
  model->predictionIndices = {0, 1, 2};
  // The models file lists the best epoch first, so its first line names a weight pair that is sure
  // to exist after training.
  const std::string best = readText(d + "/models").substr(0, readText(d + "/models").find('\n'));

  struct Case {
    const char* name;
    std::string models;  // "" removes the file
    std::string error;
  };
  const Case cases[] = {
      {"missing models file", "", "CANNOT OPEN models FILE\n"},
      {"no names", "\n", "NO MODEL NAMES IN " + d + "/models\n"},
      {"missing weight pair", "77\n", "CANNOT READ ONN MODEL\n"},
  };
  for (const Case& c : cases) {
    std::filesystem::remove(d + "/models");
    if (!c.models.empty()) writeText(d + "/models", c.models);
    EXPECT_EQ(fatalMessage([&] { model->predictTarget(all.data(), bounds, kKeptEpochs); }), c.error) << c.name;
  }

  // One listed name: each prediction is that model's own output on the target scale.
  writeText(d + "/models", best + "\n");
  testing::internal::CaptureStdout();
  const std::vector<double> one = model->predictTarget(all.data(), bounds, kKeptEpochs);
  testing::internal::GetCapturedStdout();
  // Exact equality holds because the mean over one model is that model's own output. The check
  // relies on predictTarget leaving the weights of the single listed name loaded, since forward
  // runs on whatever the model holds now.
  for (int j = 0; j < 3; ++j) {
    double attributes[1] = {model->normalizeLogP(all[j]->logP, bounds)};
    EXPECT_EQ(one[j], Tarnel::denormalize(model->forward(all[j], attributes, nullptr), bounds));
  }

  // An unreadable ONN file is reported first, as the "77" case shows, so a readable one is needed
  // to reach the message about the MNN file.
  std::filesystem::copy_file(d + "/ONN" + best, d + "/ONNkeep");
  std::filesystem::remove(d + "/MNN" + best);
  EXPECT_EQ(fatalMessage([&] { model->read(d + "/ONNkeep", d + "/MNN" + best); }), "CANNOT OPEN MNN MODEL\n");
}

// A test prediction that is not a number (here: a target range too wide to
// scale back) ends the run naming the molecule; neither logTP nor flag is written.
TEST(TarnelPrediction, TestPredictionThatIsNotANumberIsRefused) {
  ScratchDir dir;
  const std::string d = dir.path().string();
  auto data = loadDataSet(smallTrainingSet());
  auto model = buildModel(*data, smallOptions(1), d);
  std::vector<double> bounds = train(*model, *data);
  std::vector<Molecule*> all = data->pointers();
  model->testIndices = {0, 1};
  // Training ran with ordinary bounds, so the weights are finite. The width 1e308 - (-1e308) is
  // beyond the largest double, about 1.8e308, and becomes infinite when the output is scaled back.
  bounds[0] = -1e308;
  bounds[1] = 1e308;
  EXPECT_EQ(fatalMessage([&] { model->predict(all.data(), bounds, kKeptEpochs); }),
            "TEST MOLECULE 0 (label): the prediction is not a finite number\n");
  EXPECT_FALSE(std::filesystem::exists(d + "/flag"));
  EXPECT_EQ(readText(d + "/logTP"), "");
}

TEST(TarnelPrediction, DescriptorLinesHoldIndexDescriptorPredictionTarget) {
  ScratchDir dir;
  const std::string d = dir.path().string();
  auto data = loadDataSet(smallTrainingSet());
  auto model = buildModel(*data, smallOptions(0, 3), d);
  std::ofstream onn(d + "/ONN0"), mnn(d + "/MNN0");
  model->write(onn, mnn);
  writeText(d + "/models", "0\n");
  model->trainIndices = {0, 1};
  // The 17 is only a label for the first column; the molecule comes from position 0 of the test
  // array, so the index may exceed the array's size.
  model->testIndices = {17};
  Molecule* train[2] = {data->molecules[0].get(), data->molecules[1].get()};
  Molecule* test[1] = {data->molecules[2].get()};
  testing::internal::CaptureStdout();
  model->printDescriptors(train, test, {-1.0, 1.0, -0.5, 0.5, 0.0, 1.0}, 10);
  testing::internal::GetCapturedStdout();
  const std::string line = readText(d + "/testDescriptors0");
  ASSERT_EQ(lines(line), 1);
  EXPECT_EQ(line.substr(0, 3), "17\t");
  // Six fields need five tabs: the index, three descriptor values for the three MNN outputs, the
  // prediction and the target.
  EXPECT_EQ(std::count(line.begin(), line.end(), '\t'), 5);
  EXPECT_EQ(line.substr(line.rfind('\t') + 1), "0.7\n");
  EXPECT_EQ(lines(readText(d + "/trainDescriptors0")), 2);
}

TEST(TarnelStatistics, ErrorPairCorrelationAndScaling) {
  // The fourth entries, 99 and -99, lie beyond the count of 3 and would ruin each result if they
  // were read. The errors are 0, 0 and 2, giving sqrt(4/3) and 2/3; a count of 0 gives NaN.
  const std::vector<double> t = {1, 2, 3, 99}, p = {1, 2, 5, -99}, r = {3, 2, 1};
  const std::vector<double> e = Tarnel::computeError(t, p, 3);
  EXPECT_DOUBLE_EQ(e[0], std::sqrt(4.0 / 3.0));
  EXPECT_DOUBLE_EQ(e[1], 2.0 / 3.0);
  // This is the squared correlation: the covariance sum is 4 and the squared deviations sum to 2
  // and 26/3, so 16 / (52/3) = 0.923077. Squaring is also why the reversed series below gives 1
  // and not -1.
  EXPECT_NEAR(Tarnel::computeCorrelation(t, p, 3), 0.923077, 1e-6);
  EXPECT_DOUBLE_EQ(Tarnel::computeCorrelation(t, r, 3), 1.0);
  EXPECT_EQ(Tarnel::computeError(t, t, 3), (std::vector<double>{0, 0}));
  EXPECT_TRUE(std::isnan(Tarnel::computeError(t, p, 0)[0]));

  const std::vector<double> b = {-1.2, 3.4, -0.5, 0.5, 2.0, 6.0};
  EXPECT_DOUBLE_EQ(Tarnel::denormalize(-0.5, b), -1.2);
  EXPECT_DOUBLE_EQ(Tarnel::denormalize(0.5, b), 3.4);
  EXPECT_NEAR(Tarnel::denormalize(0.0, b), 1.1, 1e-15);

  ScratchDir dir;
  auto data = loadDataSet({{{"C"}, {}, 0, 0}});
  auto model = buildModel(*data, smallOptions(1), dir.path().string());
  EXPECT_DOUBLE_EQ(model->normalizeLogP(2.0, b), 0.0);  // 2/(6-2) - 0.5
  EXPECT_EQ(model->normalizeLogP(0.75, {-1, 1, -0.5, 0.5, 0.0, 0.0}), 0.75);  // zero range: as training
  double v[2] = {2, 6};
  // Divides in place: 2 / 4 = 0.5 and 6 / 4 = 1.5.
  model->normalizeOut(v, 2, 4);
  EXPECT_EQ(v[0], 0.5);
  EXPECT_EQ(v[1], 1.5);
  testing::internal::CaptureStdout();
  model->print(std::vector<double>{1, 2.5}.data(), 2, "x:");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "x:1 2.5 \n");
}

TEST(TarnelTraining, SupersededWeightFilesAlreadyGoneAreFineOtherRemovalFailuresAreNot) {
  for (bool blocked : {false, true}) {
    ScratchDir dir;
    const std::string d = dir.path().string();
    auto data = loadDataSet(smallTrainingSet());
    myOptions options = smallOptions(0);
    options.nEpochs = 12;
    auto model = buildModel(*data, options, d);
    model->validationIndices = {4, 5};
    Molecule* validation[2] = {data->molecules[4].get(), data->molecules[5].get()};
    // Epochs 0..10 already validated; epoch 3 ranks last and must go.
    EpochErrors rows(12, {-1.0, 0.0});
    // The error grows with the epoch number except for epoch 3, so epoch 0 with 0.0 is the best
    // and best[0] must be 0. Skipping epoch 3 before the write leaves it without weight files,
    // which is the "already gone" case.
    for (int e = 0; e <= 10; ++e) {
      rows[e] = {static_cast<double>(e), e == 3 ? 100.0 : 0.01 * e};
      if (e == 3) continue;
      std::ofstream onn(d + "/ONN" + std::to_string(e)), mnn(d + "/MNN" + std::to_string(e));
      model->write(onn, mnn);
    }
    // Turns MNN3 into a directory with content, so its removal fails for a reason other than the
    // file being absent.
    if (blocked) writeText(d + "/MNN3/keep", "a directory that cannot be removed as a file");
    std::vector<double> best(10), predictions(2), targets(2);
    const std::vector<double> bounds = {-1.0, 1.0, -0.5, 0.5, 0.0, 1.0};
    // Calls validate directly for epoch 11 with ten models to keep, which avoids training twelve
    // epochs to reach this state.
    auto run = [&] { model->validate(validation, bounds, best, predictions, targets, 11, 10, rows); };
    if (blocked) {
      EXPECT_EQ(fatalMessage(run), "CANNOT RUN " + d + "/MNN3\n");
    } else {
      testing::internal::CaptureStdout();
      run();
      testing::internal::GetCapturedStdout();
      EXPECT_EQ(readText(d + "/flagVal"), "DONE");
      EXPECT_EQ(best[0], 0.0);
      EXPECT_EQ(lines(readText(d + "/models")), 10);
    }
  }
}
