#pragma once
// A table's own test folds: a CSV column of fold numbers 0..k-1, one per
// data row. A row whose cell is empty is in no test fold, so every fold
// trains on it (a time split: the old rows have no fold, the new ones one).

#include <istream>
#include <string>
#include <vector>

namespace tarnel {

struct FoldColumn {
  std::vector<int> foldOfRow;  // per data row, 0-based as the converter counts them; -1 = empty cell
  int folds = 0;               // k: the largest fold number + 1
};

// Reads column `name` of the CSV text `in`. Throws Fatal naming `path`, the
// row and its line, and what was expected, for a cell that is not a whole
// non-negative number, and when a fold number below the largest has no row
// or no cell has a fold number at all.
FoldColumn readFoldColumn(std::istream& in, char delimiter, const std::string& name, const std::string& path);

}  // namespace tarnel
