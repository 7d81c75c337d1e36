/*
 * Reads and updates binary-search a row by column. This works because the dense constructor
 * appends columns in rising order and setOne inserts at the sorted position. Zeros are never
 * stored, so matrices with equal values hold equal lists, which operator== relies on.
 */
#include "BondMatrix.h"

#include <algorithm>

BondMatrix::BondMatrix(int rows, int columns)
    : columns_(columns), rows_(static_cast<std::size_t>(std::max(rows, 0))) {}

BondMatrix::BondMatrix(const std::vector<std::vector<int>>& dense)
    : columns_(dense.empty() ? 0 : static_cast<int>(dense[0].size())), rows_(dense.size()) {
  for (std::size_t a = 0; a < dense.size(); ++a)
    for (std::size_t b = 0; b < dense[a].size(); ++b)
      if (dense[a][b] != 0) rows_[a].emplace_back(static_cast<int>(b), dense[a][b]);
}

void BondMatrix::setOne(int a, int b, int value) {
  Entries& row = rows_[a];
  const auto at = std::lower_bound(row.begin(), row.end(), b,
                                   [](const std::pair<int, int>& entry, int column) { return entry.first < column; });
  const bool listed = at != row.end() && at->first == b;
  if (value == 0) {
    if (listed) row.erase(at);
  } else if (listed) {
    at->second = value;
  } else {
    row.insert(at, {b, value});
  }
}

void BondMatrix::set(int a, int b, int value) {
  setOne(a, b, value);
  // A diagonal value has a single cell, so it needs no mirrored write.
  if (a != b) setOne(b, a, value);
}

int BondMatrix::at(int a, int b) const {
  // A row out of range reads as 0, and so does such a column, because the search does not find it.
  if (a < 0 || static_cast<std::size_t>(a) >= rows_.size()) return 0;
  const Entries& row = rows_[a];
  const auto found = std::lower_bound(row.begin(), row.end(), b,
                                      [](const std::pair<int, int>& entry, int column) { return entry.first < column; });
  return found != row.end() && found->first == b ? found->second : 0;
}
