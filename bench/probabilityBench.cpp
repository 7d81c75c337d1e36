// What calibrating a classification model's probabilities does on molecules
// it never saw: one model directory trained on the molecules outside a test
// share (its probabilities calibrated on its own validation share), then per
// target the test molecules' Brier score, expected calibration error (10
// equal-width bins) and AUROC before and after calibration, and the mean over
// the targets. The test share is every fifth of the shuffled molecules
// (random) or the scaffold groups of one fold of five (scaffold).
// Usage: probabilityBench DATA.csv SMILES_COLUMN random|scaffold MODELS EPOCHS THREADS TARGET_COLUMN...

#include <GraphMol/SmilesParse/SmilesParse.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <stdexcept>
#include <unistd.h>
#include <string>
#include <vector>

#include "CsvReader.h"
#include "EndpointScores.h"
#include "GroupFolds.h"
#include "Model.h"
#include "ProbabilityCalibration.h"
#include "Scaffold.h"
#include "TextHelpers.h"
#include "TrainModels.h"
#include "ValidationSplit.h"

using namespace tarnel;

namespace {

struct Table {
  std::vector<std::string> smiles;
  std::vector<std::vector<double>> labels;  // per target column
};

Table readTable(const std::string& path, const std::string& smilesColumn, const std::vector<std::string>& targets) {
  std::ifstream in(path, std::ios::binary);
  CsvReader csv(in);
  CsvRow header, row;
  if (!csv.readRow(header)) throw std::runtime_error("empty " + path);
  const auto column = [&](const std::string& name) {
    for (std::size_t c = 0; c < header.fields.size(); ++c)
      if (trimmed(header.fields[c]) == name) return c;
    throw std::runtime_error("no column " + name + " in " + path);
  };
  const std::size_t s = column(smilesColumn);
  std::vector<std::size_t> t;
  for (const std::string& name : targets) t.push_back(column(name));
  Table table;
  table.labels.resize(targets.size());
  while (csv.readRow(row)) {
    table.smiles.push_back(trimmed(row.fields.at(s)));
    for (std::size_t k = 0; k < t.size(); ++k) {
      const std::string cell = trimmed(row.fields.at(t[k]));
      table.labels[k].push_back(cell.empty() ? std::nan("") : std::stod(cell));
    }
  }
  return table;
}

// Test positions: every fifth of a seeded shuffle, or the first of five scaffold folds.
std::vector<char> testShare(const Table& table, const std::string& split) {
  const int n = static_cast<int>(table.smiles.size());
  std::vector<char> test(static_cast<std::size_t>(n), 0);
  if (split == "random") {
    const TrainValidation s = splitValidation(n, 0.2, 7);
    for (int i : s.validation) test[static_cast<std::size_t>(i)] = 1;
    return test;
  }
  std::vector<std::string> keys;
  for (const std::string& smiles : table.smiles) {
    std::unique_ptr<RDKit::RWMol> mol;
    try {
      mol.reset(RDKit::SmilesToMol(smiles));
    } catch (...) {
    }
    keys.push_back(mol ? murckoScaffold(*mol) : "unreadable " + smiles);
  }
  const std::vector<int> folds = groupFolds(keys, 5);
  for (int i = 0; i < n; ++i) test[static_cast<std::size_t>(i)] = folds[static_cast<std::size_t>(i)] == 0;
  return test;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 8) {
    std::cerr << "usage: probabilityBench DATA.csv SMILES_COLUMN random|scaffold MODELS EPOCHS THREADS TARGET...\n";
    return 1;
  }
  try {
    const std::vector<std::string> targets(argv + 7, argv + argc);
    const Table table = readTable(argv[1], argv[2], targets);
    const std::vector<char> test = testShare(table, argv[3]);
    Table train, held;
    train.labels.resize(targets.size());
    held.labels.resize(targets.size());
    for (std::size_t i = 0; i < table.smiles.size(); ++i) {
      Table& part = test[i] ? held : train;
      part.smiles.push_back(table.smiles[i]);
      for (std::size_t k = 0; k < targets.size(); ++k) part.labels[k].push_back(table.labels[k][i]);
    }
    TrainSettings settings;
    settings.options = defaultTrainOptions();
    settings.options.classification = 1;
    settings.options.calibrateProbabilities = 1;
    settings.options.nEpochs = std::stoi(argv[5]);
    settings.options.epsEpoch = settings.options.nEpochs;
    settings.models = std::stoi(argv[4]);
    settings.threads = std::stoi(argv[6]);
    settings.domain = false;
    const TrainingTable trainTable =
        tableFromSmiles(train.smiles, train.labels, targets, {}, RecordSettings(), nullptr, true);
    Manifest description;
    description.programVersion = "probabilityBench";
    description.targetSource = targets[0];
    const std::string dir = std::filesystem::temp_directory_path() / ("probabilityBench-" + std::to_string(::getpid()));
    trainModelDirectory(trainTable, settings, description, dir);
    const Model model(dir);
    const std::vector<MoleculePrediction> out = model.predictSmiles(held.smiles, {}, settings.threads);
    std::filesystem::remove_all(dir);

    std::printf("%s %s: %zu training, %zu test molecules, %d models, %d epochs\n", argv[1], argv[3],
                train.smiles.size(), held.smiles.size(), settings.models, settings.options.nEpochs);
    std::printf("%-16s %6s %4s | %8s %8s %8s | %8s %8s %8s\n", "target", "n", "pos", "Brier", "ECE", "AUROC",
                "Brier'", "ECE'", "AUROC'");
    double sums[6] = {0, 0, 0, 0, 0, 0};
    for (std::size_t k = 0; k < targets.size(); ++k) {
      std::vector<double> labels, raw, calibrated;
      for (std::size_t i = 0; i < out.size(); ++i) {
        if (!out[i].ok() || std::isnan(held.labels[k][i])) continue;
        labels.push_back(held.labels[k][i]);
        raw.push_back(out[i].uncalibrated.empty() ? out[i].predictions[k] : out[i].uncalibrated[k]);
        calibrated.push_back(out[i].predictions[k]);
      }
      const ClassificationScores before = classificationScores(labels, raw), after = classificationScores(labels, calibrated);
      const double e0 = expectedCalibrationError(labels, raw), e1 = expectedCalibrationError(labels, calibrated);
      std::printf("%-16s %6d %4d | %8.4f %8.4f %8.4f | %8.4f %8.4f %8.4f\n", targets[k].c_str(), before.n,
                  before.positives, before.brier, e0, before.auroc, after.brier, e1, after.auroc);
      const double row[6] = {before.brier, e0, before.auroc, after.brier, e1, after.auroc};
      for (int j = 0; j < 6; ++j) sums[j] += row[j] / static_cast<double>(targets.size());
    }
    std::printf("%-16s %6s %4s | %8.4f %8.4f %8.4f | %8.4f %8.4f %8.4f\n", "mean", "", "", sums[0], sums[1], sums[2],
                sums[3], sums[4], sums[5]);
  } catch (const std::exception& e) {
    std::cerr << "probabilityBench: " << e.what();
    return 1;
  }
  return 0;
}
