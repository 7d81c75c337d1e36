#include <gtest/gtest.h>

#include <vector>

#include "BondMatrix.h"

// The sparse table reads exactly as the dense matrix it stands for.
TEST(BondMatrix, ReadsAsItsDenseMatrix) {
  BondMatrix m(4, 5);
  m.set(0, 2, 1);
  m.set(3, 1, 2);
  m.set(2, 0, 4);  // a repeated pair keeps the later value
  m.set(1, 2, 3);
  m.set(1, 2, 0);  // 0 removes the pair
  const std::vector<std::vector<int>> dense = {
      {0, 0, 4, 0, 0}, {0, 0, 0, 2, 0}, {4, 0, 0, 0, 0}, {0, 2, 0, 0, 0}};
  std::vector<std::vector<int>> read;
  for (const auto& row : m) {
    EXPECT_EQ(row.size(), 5u);
    read.emplace_back();
    for (int value : row) read.back().push_back(value);
  }
  EXPECT_EQ(read, dense);
  EXPECT_EQ(m[2][0], 4);
  EXPECT_EQ(m.at(3, 4), 0);
  EXPECT_EQ(m.entries(1), (BondMatrix::Entries{{3, 2}}));
  EXPECT_EQ(m, BondMatrix(dense));
  EXPECT_NE(m, BondMatrix(4, 5));
}
