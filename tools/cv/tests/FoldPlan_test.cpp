/*
 * Checks planFolds from three sides: the shape of the plans it accepts, their dependence on the
 * seed, and the wording of its refusals. The first test rebuilds each fold's molecules from its
 * three lists and counts tests over all folds. The others compare plans of equal and different
 * seeds and feed in arguments that must throw.
 */
#include "FoldPlan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "Error.h"

using namespace tarnel;

namespace {

TEST(FoldPlan, EveryFoldPartitionsTheDataSetAndTheTestSetsPartitionItToo) {
  struct Case {
    int n, k;
    double share;
  };
  // Chosen for uneven folds (23 in 5), a large share (0.5) and shares too small to reach the
  // minimum: 9 molecules in 3 folds leave 6, and 0.01 of 6 rounds to 0, which has to become 2.
  const Case cases[] = {{10, 2, 0.1}, {23, 5, 0.2}, {100, 10, 0.1}, {12, 3, 0.5}, {9, 3, 0.01}};
  for (const Case& c : cases) {
    SCOPED_TRACE("n " + std::to_string(c.n) + ", k " + std::to_string(c.k));
    const std::vector<FoldLists> folds = planFolds(c.n, c.k, c.share, 7);
    // An assertion rather than an expectation, because folds[0] is read right after it.
    ASSERT_EQ(static_cast<std::size_t>(c.k), folds.size());
    std::vector<int> tested(static_cast<std::size_t>(c.n), 0);
    std::size_t smallest = folds[0].test.size(), largest = smallest;
    for (const FoldLists& f : folds) {
      for (const auto* list : {&f.train, &f.validation, &f.test}) EXPECT_TRUE(std::is_sorted(list->begin(), list->end()));
      std::vector<int> all;
      for (const auto* list : {&f.train, &f.validation, &f.test}) all.insert(all.end(), list->begin(), list->end());
      std::sort(all.begin(), all.end());
      std::vector<int> expected(static_cast<std::size_t>(c.n));
      for (int i = 0; i < c.n; ++i) expected[static_cast<std::size_t>(i)] = i;
      // Comparing the sorted union with 0 to n-1 catches a molecule that is missing as well as one
      // that is listed twice.
      EXPECT_EQ(expected, all) << "train, validation and test overlap or miss a molecule";
      for (int i : f.test) ++tested[static_cast<std::size_t>(i)];
      const std::size_t rest = f.train.size() + f.validation.size();
      // For 23 molecules in 5 folds, a test set of 5 leaves 18, and 0.2 of 18 is 3.6, so 4
      // molecules validate.
      const std::size_t wanted = std::max<std::size_t>(2, static_cast<std::size_t>(std::lround(c.share * static_cast<double>(rest))));
      EXPECT_EQ(wanted, f.validation.size());
      EXPECT_GE(f.train.size(), 2u);
      smallest = std::min(smallest, f.test.size());
      largest = std::max(largest, f.test.size());
    }
    EXPECT_EQ(std::vector<int>(static_cast<std::size_t>(c.n), 1), tested) << "each molecule is tested exactly once";
    // 23 molecules in 5 folds thus means three test sets of 5 and two of 4.
    EXPECT_LE(largest - smallest, 1u);
  }
}

TEST(FoldPlan, TheSeedDecidesThePlan) {
  const auto same = planFolds(50, 5, 0.1, 3);
  const auto again = planFolds(50, 5, 0.1, 3);
  const auto other = planFolds(50, 5, 0.1, 4);
  bool allEqual = true, anyDifferent = false;
  for (std::size_t f = 0; f < same.size(); ++f) {
    // The training lists need no comparison: they are what the other two leave over.
    allEqual = allEqual && same[f].test == again[f].test && same[f].validation == again[f].validation;
    // One differing fold is enough, since a single test set may coincide by chance.
    anyDifferent = anyDifferent || same[f].test != other[f].test;
  }
  EXPECT_TRUE(allEqual);
  EXPECT_TRUE(anyDifferent);
}

TEST(FoldPlan, RefusesPlansThatLeaveAFoldUntrainable) {
  struct Case {
    int n, k;
    double share;
    const char* words;
  };
  // NaN has its own row because every ordered comparison with it is false, so a range check
  // written as "too low or too high" would let it through.
  const Case cases[] = {
      {10, 1, 0.1, "at least 2"},
      {3, 4, 0.1, "fewer than the 4 folds"},
      {10, 2, 0.0, "strictly between 0 and 1"},
      {10, 2, 1.0, "strictly between 0 and 1"},
      {10, 2, std::nan(""), "strictly between 0 and 1"},
      // 5 molecules in 2 folds: a fold keeps 2 outside its test set, both for validation.
      {5, 2, 0.1, "fewer than 2 are left for training"},
  };
  for (const Case& c : cases) {
    try {
      planFolds(c.n, c.k, c.share, 1);
      // Reached only when planFolds did not throw, which is the failure this test looks for.
      ADD_FAILURE() << "accepted n " << c.n << ", k " << c.k << ", share " << c.share;
    } catch (const tarnel::Error& e) {
      // Matches a fragment of the message, so each case must fail for its own reason and not
      // merely fail.
      EXPECT_NE(std::string(e.what()).find(c.words), std::string::npos) << e.what();
    }
  }
}

}  // namespace
