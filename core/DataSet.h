#pragma once
// All molecules of one data set file, in file order, and the training range that
// scales their targets into -0.5..0.5.

#include <istream>
#include <memory>
#include <string>
#include <vector>

#include "Molecule.h"

class DataSet {
 public:
  int numMolecules = 0;
  std::vector<std::unique_ptr<Molecule>> molecules;
  int noLogP = 1;  // 1 when every training logP is 0
  double maxTarget = 0, minTarget = 0;
  double upperBound = 0.5, lowerBound = -0.5;
  double maxLogP = 0, minLogP = 0;
  // From a file that begins with the header "targets K name1 ... nameK": the
  // names; empty for a file of one target without the header.
  std::vector<std::string> targetNames;
  // Training ranges of targets 2 and on (the first is minTarget, maxTarget).
  std::vector<double> moreMin, moreMax;

  int targetCount() const { return targetNames.empty() ? 1 : static_cast<int>(targetNames.size()); }

  // Reads the molecule count and that many records, printing progress; only blank
  // space may follow the last record. `classes` is ignored; `source` names the file
  // in messages. Malformed input throws Fatal.
  DataSet(std::istream& in, int classes, const std::string& source = "");

  // Measures the range on the training molecules and scales them in place. Refuses an
  // empty set and a set whose targets are all equal.
  void normalizeTargets(Molecule* const* set, int n);
  // Scales other molecules with the training range (and the logP range of the last
  // training call).
  void normalizeTargets(Molecule* const* set, int n, double max, double min);

  // Several targets or classification: each target's range is measured on its
  // labelled training molecules and every target scaled on its own, as the
  // single-target overloads scale one; classification labels stay 0 and 1.
  // Refuses a target without a training label, a regression target whose
  // training values are all equal, and a classification label other than 0, 1
  // or missing. The second form scales other molecules with those ranges.
  void normalizeEachTarget(Molecule* const* set, int n, bool classification);
  void normalizeEachTargetLike(Molecule* const* set, int n, bool classification);
  // The bound vector: the six of the first target, then min and max of each further one.
  std::vector<double> bounds() const;

  // Reads the targets header if `word`, the file's first word, opens one, and
  // leaves the word after it (the molecule count) in `word`; answers the names
  // (none without a header). Malformed headers throw Fatal naming `where`.
  static std::vector<std::string> readTargetsHeader(std::istream& in, std::string& word, const std::string& where);

  // All molecules in file order.
  std::vector<Molecule*> pointers() const;

 private:
  void scaleLogP(Molecule& m) const;
  void printSummary(Molecule* const* set, int n, double min, double max) const;
  void checkLabels(Molecule* const* set, int n, bool classification) const;
  std::string targetName(int k) const;
};
