// Ensemble predictions: test set of the training program, new molecules of the
// prediction program, and the descriptor dump.
#include <algorithm>
#include <cmath>
#include <iostream>

#include "AtomicFile.h"
#include "Console.h"
#include "FastPath.h"
#include "General.h"
#include "Tarnel.h"

// Runs saved weight pairs over lists of molecules and combines or dumps their outputs.
// readModelNames picks the pairs, read loads one into the shared ONN and MNN, and all molecules
// pass through forward before the next pair replaces it. predict writes the test set's ensemble
// means to logTP, predictTarget and predictTargets return them to the caller, and printDescriptors
// keeps each model's results in separate files. Molecule arrays run parallel to the matching index
// list, whose size sets how many are read.
std::vector<std::string> Tarnel::readModelNames(int nModels) const {
  std::ifstream in(filePath("models"));
  if (!in.is_open()) fatal("CANNOT OPEN models FILE\n");
  std::vector<std::string> names;
  std::string word;
  // The count is tested first, so no word beyond nModels is read or checked. A shorter list is
  // accepted as it is, and callers therefore divide by names.size(), not by nModels.
  while (static_cast<int>(names.size()) < nModels && in >> word) {
    // Each name is an epoch number: anything else is a damaged file, not a
    // weight pair to look for.
    const bool digits = word.size() <= 9 && std::all_of(word.begin(), word.end(), [](char c) {
                          return c >= '0' && c <= '9';
                        });
    // Signs, letters and names of ten or more characters are refused: "12" passes, "-3" and "12a"
    // do not.
    if (!digits)
      fatal("THE models FILE " + filePath("models") + ": entry " + std::to_string(names.size() + 1) + " is \"" +
            word.substr(0, 40) + "\", expected an epoch number\n");
    names.push_back(word);
  }
  if (names.empty()) fatal("NO MODEL NAMES IN " + filePath("models") + "\n");
  return names;
}

// Afterwards the networks hold the last pair of the list, so a prediction has to load its own
// pairs again.
void Tarnel::checkWeightPairs(const std::vector<std::string>& names) {
  // Each pair is loaded once into the networks, which refuse a file whose
  // shape differs from the options and vocabulary (naming the file), an early
  // end and a non-number, before anything is predicted.
  for (const std::string& name : names) read(filePath("ONN" + name), filePath("MNN" + name));
}

void Tarnel::predict(Molecule* const* testMolecules, const std::vector<double>& bounds,
                     int nModels) {
  const std::vector<std::string> names = readModelNames(nModels);
  for (const std::string& name : names) console() << name << '\n';
  const int T = static_cast<int>(testIndices.size());
  const int M = static_cast<int>(names.size());
  const FastScope fast(*this, {{testMolecules, T}});
  // Each pair is loaded once; every molecule's sum still adds in list order.
  std::vector<double> sums(static_cast<size_t>(T), 0.0);
  const bool several = severalOutputs();
  const std::size_t K = static_cast<std::size_t>(targetCount());
  std::vector<double> ensemble(several ? T * K : 0, 0.0);
  std::vector<double> onnAttributes(static_cast<std::size_t>(onnInputWidth()), 0.0);
  for (const std::string& name : names) {
    read(filePath("ONN" + name), filePath("MNN" + name));
    for (int j = 0; j < T; ++j) {
      onnInputs(*testMolecules[j], testMolecules[j]->logP, onnAttributes.data());
      sums[j] += forward(testMolecules[j], onnAttributes.data(), nullptr);
      if (several) addOutputs(j, ensemble);
    }
  }
  for (int j = 0; j < T; ++j) {
    for (const std::string& name : names) console() << filePath("ONN" + name) << '\n';
  }
  if (several) {
    for (int j = 0; j < T; ++j)
      for (std::size_t k = 0; k < K; ++k)
        if (!std::isfinite(ensembleValue(ensemble[j * K + k], M, static_cast<int>(k), bounds)))
          fatal("TEST MOLECULE " + std::to_string(testIndices[j]) + " (" + testMolecules[j]->token.substr(0, 40) +
                "): the prediction of " + targetName(static_cast<int>(k)) + " is not a finite number\n");
    writeEnsemble(testMolecules, T, ensemble, M, bounds, "logTP", logTP);
    return closeWithFlag(logTP, "logTP", "flag");
  }
  // A prediction that is not a number is the error of that molecule: neither
  // logTP nor flag is written.
  for (int j = 0; j < T; ++j)
    if (!std::isfinite(denormalize(sums[j] / M, bounds)))
      fatal("TEST MOLECULE " + std::to_string(testIndices[j]) + " (" + testMolecules[j]->token.substr(0, 40) +
            "): the prediction is not a finite number\n");
  console() << "Writing logTP\n";
  for (int j = 0; j < T; ++j) {
    const double prediction = denormalize(sums[j] / M, bounds);
    logTP << prediction << '\t' << testMolecules[j]->rawTarget << '\n';
    console() << prediction << '\t' << testMolecules[j]->rawTarget << '\n';
  }
  closeWithFlag(logTP, "logTP", "flag");
}

std::vector<double> Tarnel::predictTargets(Molecule* const* molecules, const std::vector<double>& bounds,
                                           int nModels, std::vector<double>* spread) {
  const std::vector<std::string> names = readModelNames(nModels);
  const int N = static_cast<int>(predictionIndices.size());
  const std::size_t M = names.size(), K = static_cast<std::size_t>(targetCount());
  const FastScope fast(*this, {{molecules, N}});
  // own[(j * K + k) * M + m]: model m's reported value of target k for molecule j.
  std::vector<double> own(static_cast<size_t>(N) * K * M, 0.0), sums(static_cast<size_t>(N) * K, 0.0);
  std::vector<double> onnAttributes(static_cast<std::size_t>(onnInputWidth()), 0.0);
  for (size_t m = 0; m < M; ++m) {
    read(filePath("ONN" + names[m]), filePath("MNN" + names[m]));
    for (int j = 0; j < N; ++j) {
      onnInputs(*molecules[j], popertiesNum == 1 ? normalizeLogP(molecules[j]->logP, bounds) : molecules[j]->logP,
                onnAttributes.data());
      forward(molecules[j], onnAttributes.data(), nullptr);
      addOutputs(j, sums);
      for (size_t k = 0; k < K; ++k)
        own[(j * K + k) * M + m] = reported(ONN->outputs()[k], static_cast<int>(k), bounds);
    }
  }
  std::vector<double> result(static_cast<size_t>(N) * K);
  if (spread != nullptr) spread->assign(result.size(), 0.0);
  for (size_t at = 0; at < result.size(); ++at) {
    result[at] = ensembleValue(sums[at], static_cast<int>(M), static_cast<int>(at % K), bounds);
    if (spread != nullptr) {
      double mean = 0.0, sd = 0.0;
      meanvar(own.data() + at * M, static_cast<int>(M), mean, sd);
      (*spread)[at] = sd;
    }
  }
  return result;
}

std::vector<double> Tarnel::predictTarget(Molecule* const* molecules, std::vector<double> bounds,
                                          int nModels, std::vector<double>* spread) {
  if (severalOutputs()) return predictTargets(molecules, bounds, nModels, spread);
  const std::vector<std::string> names = readModelNames(nModels);
  const int N = static_cast<int>(predictionIndices.size());
  const size_t M = names.size();
  const FastScope fast(*this, {{molecules, N}});
  // outputs[j * M + k]: model k's normalised output for molecule j.
  std::vector<double> outputs(static_cast<size_t>(N) * M, 0.0);
  std::vector<double> onnAttributes(static_cast<std::size_t>(onnInputWidth()), 0.0);
  for (size_t k = 0; k < M; ++k) {
    read(filePath("ONN" + names[k]), filePath("MNN" + names[k]));
    for (int j = 0; j < N; ++j) {
      onnInputs(*molecules[j], popertiesNum == 1 ? normalizeLogP(molecules[j]->logP, bounds) : molecules[j]->logP,
                onnAttributes.data());
      outputs[static_cast<size_t>(j) * M + k] = forward(molecules[j], onnAttributes.data(), nullptr);
    }
  }
  std::vector<double> result(static_cast<size_t>(N));
  std::vector<double> own(M);
  if (spread != nullptr) spread->assign(static_cast<size_t>(N), 0.0);
  for (int j = 0; j < N; ++j) {
    double s = 0.0;
    for (size_t k = 0; k < M; ++k) {
      const double y = outputs[static_cast<size_t>(j) * M + k];
      s += y;
      own[k] = denormalize(y, bounds);
      console() << filePath("ONN" + names[k]) << '\n' << own[k] << '\n';
    }
    result[j] = denormalize(s / static_cast<double>(M), bounds);
    if (spread != nullptr) {
      double mean = 0.0, sd = 0.0;
      meanvar(own.data(), static_cast<int>(M), mean, sd);
      (*spread)[j] = sd;
    }
  }
  return result;
}

void Tarnel::printDescriptors(Molecule* const* trainMolecules, Molecule* const* testMolecules,
                              std::vector<double> bounds, int nModels) {
  const std::vector<std::string> names = readModelNames(nModels);
  for (const std::string& name : names) console() << name << '\n';
  const FastScope fast(*this, {{testMolecules, static_cast<int>(testIndices.size())},
                               {trainMolecules, static_cast<int>(trainIndices.size())}});
  const int n = MNN->nOutputs;
  std::vector<double> descriptors(static_cast<size_t>(n));
  std::vector<double> onnAttributes(static_cast<std::size_t>(onnInputWidth()), 0.0);
  auto dump = [&](std::ofstream& out, Molecule* const* molecules, const std::vector<int>& indices) {
    for (size_t j = 0; j < indices.size(); ++j) {
      onnInputs(*molecules[j], molecules[j]->logP, onnAttributes.data());
      std::fill(descriptors.begin(), descriptors.end(), 0.0);
      const double y = forward(molecules[j], onnAttributes.data(), descriptors.data());
      out << indices[j] << '\t';
      for (double d : descriptors) out << d << '\t';
      out << denormalize(y, bounds) << '\t' << molecules[j]->rawTarget << '\n';
    }
  };
  for (const std::string& name : names) {
    trainDescriptors.open(filePath("trainDescriptors" + name), std::ios::trunc);
    if (!trainDescriptors.is_open()) fatal("CANNOT OPEN trainDescriptors file\n");
    testDescriptors.open(filePath("testDescriptors" + name), std::ios::trunc);
    if (!testDescriptors.is_open()) fatal("CANNOT OPEN testDescriptors file\n");
    read(filePath("ONN" + name), filePath("MNN" + name));
    dump(testDescriptors, testMolecules, testIndices);
    dump(trainDescriptors, trainMolecules, trainIndices);
    trainDescriptors.close();
    testDescriptors.close();
  }
}
