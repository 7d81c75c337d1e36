/*
 * Checks that splitValidation deals the indices 0 to n-1 into a training and a validation part,
 * repeatably for one seed, and that it refuses sizes and shares that leave no usable split.
 */
#include "ValidationSplit.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "General.h"

using namespace tarnel;

TEST(ValidationSplit, SharesAPartitionAndRepeatsForTheSameSeed) {
  const TrainValidation a = splitValidation(1128, 0.1, 1);
  // A tenth of 1128 is 112.8, rounded to 113; the other 1015 train.
  EXPECT_EQ(a.validation.size(), 113u);
  EXPECT_EQ(a.train.size(), 1015u);
  std::vector<int> all = a.train;
  all.insert(all.end(), a.validation.begin(), a.validation.end());
  std::sort(all.begin(), all.end());
  for (int i = 0; i < 1128; ++i) ASSERT_EQ(all[i], i);
  EXPECT_TRUE(std::is_sorted(a.validation.begin(), a.validation.end()));
  EXPECT_EQ(splitValidation(1128, 0.1, 1).validation, a.validation);
  EXPECT_NE(splitValidation(1128, 0.1, 2).validation, a.validation);
}

TEST(ValidationSplit, AtLeastTwoValidateAndOneTrains) {
  EXPECT_EQ(splitValidation(5, 0.01, 3).validation.size(), 2u);
  // Half of 3 is 1.5, which gives two to validation and leaves one to train.
  EXPECT_EQ(splitValidation(3, 0.5, 3).train.size(), 1u);
  const struct {
    int n;
    double share;
  } refused[] = {{2, 0.1}, {10, 0.0}, {10, 1.0}, {10, -0.5}, {4, 0.9}};
  // With n = 2 the two that must validate leave none to train; 0.9 of 4 is 3.6, which rounds to
  // all four.
  for (const auto& c : refused) EXPECT_THROW(splitValidation(c.n, c.share, 1), Fatal) << c.n << " " << c.share;
}
