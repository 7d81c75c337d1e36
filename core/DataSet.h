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

  // All molecules in file order.
  std::vector<Molecule*> pointers() const;

 private:
  void scaleLogP(Molecule& m) const;
  void printSummary(Molecule* const* set, int n, double min, double max) const;
};
