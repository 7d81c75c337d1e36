#pragma once
// One molecule as the data set file stores it: atoms, bonds and the values
// that follow the connection table. Plain data, no chemistry library types.

#include <string>
#include <vector>

namespace tarnel {

struct RecordAtom {
  double x = 0, y = 0, z = 0;
  std::string symbol;
  int massDiff = 0;  // isotope mass minus the element's most common isotope
  int charge = 0;
  int radical = 0;   // connection-table radical code: 1 singlet, 2 doublet, 3 triplet
};

struct RecordBond {
  int first = 0, second = 0;  // 1-based atom numbers
  int type = 1;               // 1 single, 2 double, 3 triple, 4 aromatic
};

struct Record {
  std::string name;  // one word: header line and label
  std::vector<RecordAtom> atoms;
  std::vector<RecordBond> bonds;
  std::string target = "0";  // already formatted
  std::string logP = "0";
};

}  // namespace tarnel
