#pragma once
// Small molecules and models for the model's tests: records are written as
// connection tables, loaded through DataSet, and the model is built on them in
// a scratch model directory.

#include <array>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "DataSet.h"
#include "Tarnel.h"
#include "myOptions.h"
#include "testSupport.h"

namespace modelFixtures {

struct TestMolecule {
  std::vector<std::string> atoms;
  std::vector<std::array<int, 3>> bonds;  // 0-based atoms, bond type
  double target = 0.0;
  double logP = 0.0;
};

inline std::string record(const TestMolecule& m) {
  std::ostringstream s;
  s << "mol\n  test\n\n"
    << m.atoms.size() << ' ' << m.bonds.size() << "  0  0  0  0  0  0  0  0999 V2000\n";
  for (const std::string& a : m.atoms) s << "    0.0000    0.0000    0.0000 " << a << "   0  0  0  0  0\n";
  for (const auto& b : m.bonds) s << ' ' << b[0] + 1 << ' ' << b[1] + 1 << ' ' << b[2] << "  0  0  0\n";
  s << "M  END\nlabel " << m.target << ' ' << m.logP << '\n';
  return s.str();
}

inline std::string dataSetText(const std::vector<TestMolecule>& molecules) {
  std::string text = std::to_string(molecules.size()) + "\n";
  for (const TestMolecule& m : molecules) text += record(m);
  return text;
}

inline std::unique_ptr<DataSet> loadDataSet(const std::vector<TestMolecule>& molecules) {
  std::istringstream in(dataSetText(molecules));
  testing::internal::CaptureStdout();
  auto data = std::make_unique<DataSet>(in, 1, "test");
  testing::internal::GetCapturedStdout();
  return data;
}

// Naphthalene-like fused bicycle with hetero atoms and mixed bond types.
inline TestMolecule bicycle() {
  return {{"C", "C", "N", "C", "C", "C", "C", "C", "O", "C"},
          {{0, 1, 2}, {1, 2, 1}, {2, 3, 2}, {3, 4, 1}, {4, 5, 2}, {5, 0, 1},
           {5, 6, 1}, {6, 7, 2}, {7, 8, 1}, {8, 9, 1}, {9, 4, 1}},
          0.3, 0.4};
}

// Three fused six-rings.
inline TestMolecule tricycle() {
  return {{"C", "C", "C", "N", "C", "C", "C", "C", "C", "C", "C", "S", "C", "C"},
          {{0, 1, 2}, {1, 2, 1}, {2, 3, 2}, {3, 4, 1}, {4, 5, 2}, {5, 0, 1}, {5, 6, 1},
           {6, 7, 2}, {7, 8, 1}, {8, 9, 2}, {9, 4, 1}, {9, 10, 1}, {10, 11, 1}, {11, 12, 1},
           {12, 13, 2}, {13, 8, 1}},
          -0.2, -0.1};
}

// Sodium acetate: an isolated ion beside a small fragment.
inline TestMolecule salt() {
  return {{"Na", "C", "C", "O", "O"}, {{1, 2, 1}, {2, 3, 2}, {2, 4, 1}}, 0.1, 0.25};
}

inline TestMolecule star(const std::vector<std::string>& atoms, const std::vector<int>& bondTypes) {
  TestMolecule m{atoms, {}, 0.0, 0.0};
  for (size_t i = 1; i < atoms.size(); ++i) m.bonds.push_back({0, static_cast<int>(i), bondTypes[i - 1]});
  return m;
}

inline myOptions smallOptions(int properties, int mnnOutputs = 3) {
  myOptions o;
  o.classes = 1;
  o.ONN_OUTPUTS_NUMBER = 1;
  o.ONN_HIDDEN_UNITS = 3;
  o.MNN_OUTPUTS_NUMBER = mnnOutputs;
  o.MNN_HIDDEN_UNITS = 4;
  o.seed = 3;
  o.epsilon = 0.05;
  o.nEpochs = 2;
  o.batchBlocks = 2;
  o.folds = 1;
  o.epsilonMin = 0.01;
  o.epsEpoch = 2;
  o.properties = properties;
  return o;
}

// A model built (quietly unless told) on every molecule of `data` (training mode unless predictMode).
inline std::unique_ptr<Tarnel> buildModel(const DataSet& data, const myOptions& options,
                                          const std::string& dir, int predictMode = 0,
                                          bool quiet = true) {
  const std::vector<Molecule*> all = data.pointers();
  if (quiet) testing::internal::CaptureStdout();
  auto model = std::make_unique<Tarnel>(all.data(), options, data.numMolecules, dir, predictMode);
  if (quiet) testing::internal::GetCapturedStdout();
  return model;
}

}  // namespace modelFixtures
