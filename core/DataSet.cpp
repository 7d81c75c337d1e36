#include "DataSet.h"

#include <algorithm>
#include <cmath>
#include <iostream>

#include "Console.h"
#include "General.h"

DataSet::DataSet(std::istream& in, int, const std::string& source) {
  const std::string where = source.empty() ? "data set" : source;
  std::string word;
  if (!(in >> word)) fatal(where + ": expected the number of molecules, found the end of the file\n");
  if (!parseWholeInt(word, numMolecules) || numMolecules < 0)
    fatal(where + ": expected the number of molecules (0 or more), found \"" + word.substr(0, 40) + "\"\n");

  console() << "quorin: number of molecules in dataset = " << numMolecules << std::endl;
  // The count is not trusted for a large reservation: the records themselves bound it.
  molecules.reserve(static_cast<std::size_t>(std::min(numMolecules, 100000)));
  console() << "LOADING MOLECULES..." << std::endl;
  for (int i = 0; i < numMolecules; ++i) {
    console() << "loading molecule " << i << std::endl;
    auto molecule = std::make_unique<Molecule>(in, i, source);
    molecule->rawTarget = molecule->target;
    molecule->lightenMolecule();
    molecules.push_back(std::move(molecule));
  }
  // Text past the counted records means the count is wrong (records would be
  // left out) or the file is damaged: either way it is not this data set.
  in >> std::ws;
  const std::streamoff position = in.tellg();
  std::string extra;
  if (in >> extra)
    fatal(where + ": expected only blank space after the " + std::to_string(numMolecules) +
          " molecules of the count, found \"" + extra.substr(0, 40) + "\"" +
          (position >= 0 ? " at byte " + std::to_string(position) : std::string()) + "\n");
  console() << "...DONE" << std::endl;
}

std::vector<Molecule*> DataSet::pointers() const {
  std::vector<Molecule*> all;
  all.reserve(molecules.size());
  for (const auto& m : molecules) all.push_back(m.get());
  return all;
}

void DataSet::scaleLogP(Molecule& m) const {
  // The logP is divided by its range without subtracting its minimum.
  if (noLogP == 0) m.logP = m.logP / (maxLogP - minLogP) + lowerBound;
}

void DataSet::normalizeTargets(Molecule* const* set, int n) {
  if (n <= 0) fatal("normalizeTargets: the training set is empty; there is no range to scale with\n");
  maxTarget = minTarget = set[0]->target;
  maxLogP = minLogP = set[0]->logP;
  upperBound = 0.5;
  lowerBound = -0.5;
  noLogP = 1;
  console() << "calcuating mean and std " << std::endl;
  for (int i = 0; i < n; ++i) {
    console() << "." << std::flush;
    const Molecule& m = *set[i];
    if (m.target > maxTarget) maxTarget = m.target;
    if (m.target < minTarget) minTarget = m.target;
    if (m.logP > maxLogP) maxLogP = m.logP;
    if (m.logP < minLogP) minLogP = m.logP;
    if (!(m.logP == 0)) noLogP = 0;
  }
  console() << std::endl;
  if (!(maxTarget > minTarget))
    fatal("normalizeTargets: all " + std::to_string(n) +
          " training targets are equal; their range is 0 and the scaled values would not be numbers\n");
  for (int i = 0; i < n; ++i) {
    Molecule& m = *set[i];
    console() << m.target << " ";
    m.target = (m.target - minTarget) / (maxTarget - minTarget) + lowerBound;
    console() << m.target << std::endl;
    scaleLogP(m);
  }
  printSummary(set, n, minTarget, maxTarget);
}

void DataSet::normalizeTargets(Molecule* const* set, int n, double max, double min) {
  if (!(max > min))
    fatal("normalizeTargets: the training range from " + std::to_string(min) + " to " + std::to_string(max) +
          " is empty\n");
  lowerBound = -0.5;
  upperBound = 0.5;
  console() << "calcuating mean and std " << std::endl;
  for (int i = 0; i < n; ++i) console() << "." << std::flush;
  console() << std::endl;
  for (int i = 0; i < n; ++i) {
    Molecule& m = *set[i];
    console() << m.target << " ";
    m.rawTarget = m.target;
    m.target = (m.target - min) / (max - min) + lowerBound;
    console() << m.target << std::endl;
    scaleLogP(m);
  }
  printSummary(set, n, min, max);
}

void DataSet::printSummary(Molecule* const* set, int n, double min, double max) const {
  // An empty set has nothing to summarise; it reports 0 rather than 0/0.
  double mean = 0, deviation = 0;
  if (n > 0) {
    for (int i = 0; i < n; ++i) mean += set[i]->target;
    mean /= n;
    for (int i = 0; i < n; ++i) deviation += (set[i]->target - mean) * (set[i]->target - mean);
    deviation = std::sqrt(deviation / n);
  }
  console() << "new_mean=" << mean << " new_std=" << deviation << std::endl;
  console() << "min=" << min << " max=" << max << std::endl;
  console() << "noLogP=" << noLogP << std::endl;
}
