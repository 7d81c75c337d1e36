#include "DataSet.h"

#include <algorithm>
#include <cmath>
#include <iostream>

#include "Console.h"
#include "General.h"

std::vector<std::string> DataSet::readTargetsHeader(std::istream& in, std::string& word, const std::string& where) {
  std::vector<std::string> names;
  if (word != "targets") return names;
  int count = 0;
  if (!(in >> word) || !parseWholeInt(word, count) || count < 1 || count > 1024)
    fatal(where + ": expected the number of targets (1 to 1024) after \"targets\", found \"" + word.substr(0, 40) +
          "\"\n");
  for (int k = 0; k < count; ++k) {
    if (!(in >> word))
      fatal(where + ": expected the name of target " + std::to_string(k + 1) + ", found the end of the file\n");
    if (std::find(names.begin(), names.end(), word) != names.end())
      fatal(where + ": the target name \"" + word.substr(0, 40) + "\" is given twice\n");
    names.push_back(word);
  }
  if (!(in >> word)) fatal(where + ": expected the number of molecules, found the end of the file\n");
  return names;
}

DataSet::DataSet(std::istream& in, int, const std::string& source) {
  const std::string where = source.empty() ? "data set" : source;
  std::string word;
  if (!(in >> word)) fatal(where + ": expected the number of molecules, found the end of the file\n");
  targetNames = readTargetsHeader(in, word, where);
  if (!parseWholeInt(word, numMolecules) || numMolecules < 0)
    fatal(where + ": expected the number of molecules (0 or more), found \"" + word.substr(0, 40) + "\"\n");

  console() << "quorin: number of molecules in dataset = " << numMolecules << std::endl;
  // The count is not trusted for a large reservation: the records themselves bound it.
  molecules.reserve(static_cast<std::size_t>(std::min(numMolecules, 100000)));
  console() << "LOADING MOLECULES..." << std::endl;
  for (int i = 0; i < numMolecules; ++i) {
    console() << "loading molecule " << i << std::endl;
    auto molecule = std::make_unique<Molecule>(in, i, source, static_cast<int>(targetNames.size()));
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

std::string DataSet::targetName(int k) const {
  return targetNames.empty() ? "target" : targetNames[static_cast<std::size_t>(k)];
}

void DataSet::checkLabels(Molecule* const* set, int n, bool classification) const {
  if (!classification) return;
  for (int i = 0; i < n; ++i)
    for (int k = 0; k < targetCount(); ++k) {
      const double t = set[i]->rawTargetAt(k);
      if (!std::isnan(t) && t != 0.0 && t != 1.0)
        fatal(set[i]->where() + " (" + set[i]->token.substr(0, 40) + "): the label of " +
              targetName(k) + " is " + shortestDecimal(t) + "; a classification label is 0, 1 or NA\n");
    }
}

void DataSet::normalizeEachTarget(Molecule* const* set, int n, bool classification) {
  if (n <= 0) fatal("normalizeTargets: the training set is empty; there is no range to scale with\n");
  checkLabels(set, n, classification);
  const int K = targetCount();
  moreMin.assign(static_cast<std::size_t>(K - 1), 0.0);
  moreMax.assign(static_cast<std::size_t>(K - 1), 0.0);
  upperBound = 0.5;
  lowerBound = -0.5;
  maxLogP = minLogP = set[0]->logP;
  noLogP = 1;
  for (int i = 0; i < n; ++i) {
    const Molecule& m = *set[i];
    if (m.logP > maxLogP) maxLogP = m.logP;
    if (m.logP < minLogP) minLogP = m.logP;
    if (!(m.logP == 0)) noLogP = 0;
  }
  for (int k = 0; k < K; ++k) {
    double low = std::nan(""), high = std::nan("");
    int labelled = 0;
    for (int i = 0; i < n; ++i) {
      const double t = set[i]->targetAt(k);
      if (std::isnan(t)) continue;
      low = labelled == 0 ? t : std::min(low, t);
      high = labelled == 0 ? t : std::max(high, t);
      ++labelled;
    }
    if (labelled == 0) fatal("normalizeTargets: no training molecule has a label for " + targetName(k) + "\n");
    // Labels 0 and 1 are learnt as they are.
    if (classification) low = 0.0, high = 1.0;
    if (!(high > low))
      fatal("normalizeTargets: all " + std::to_string(labelled) + " training values of " + targetName(k) +
            " are equal; their range is 0 and the scaled values would not be numbers\n");
    if (k == 0) {
      minTarget = low;
      maxTarget = high;
    } else {
      moreMin[static_cast<std::size_t>(k - 1)] = low;
      moreMax[static_cast<std::size_t>(k - 1)] = high;
    }
    console() << "target " << targetName(k) << ": " << labelled << " labelled, min=" << low << " max=" << high
              << std::endl;
  }
  normalizeEachTargetLike(set, n, classification);
}

void DataSet::normalizeEachTargetLike(Molecule* const* set, int n, bool classification) {
  checkLabels(set, n, classification);
  const std::vector<double> b = bounds();
  for (int i = 0; i < n; ++i) {
    Molecule& m = *set[i];
    if (!classification)
      for (int k = 0; k < targetCount(); ++k) {
        const std::size_t at = k == 0 ? 0 : 6 + 2 * static_cast<std::size_t>(k - 1);
        // NaN, a missing label, stays NaN.
        m.setTargetAt(k, (m.rawTargetAt(k) - b[at]) / (b[at + 1] - b[at]) + lowerBound);
      }
    scaleLogP(m);
  }
  console() << "noLogP=" << noLogP << std::endl;
}

std::vector<double> DataSet::bounds() const {
  std::vector<double> b = {minTarget, maxTarget, lowerBound, upperBound, minLogP, maxLogP};
  for (std::size_t k = 0; k < moreMin.size(); ++k) {
    b.push_back(moreMin[k]);
    b.push_back(moreMax[k]);
  }
  return b;
}
