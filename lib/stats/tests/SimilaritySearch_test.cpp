/*
 * Checks nearest-neighbour search over bit fingerprints and over descriptor vectors, and a
 * quantile helper. The fingerprint search is compared with a full scan through the local tanimoto,
 * on random data from fixed seeds, so a failure repeats. The other tests use inputs small enough
 * to work out by hand, empty ones among them.
 */
#include "SimilaritySearch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

using namespace tarnel;

namespace {

// Sparse random fingerprints of varied density, as Morgan bits are.
std::vector<std::uint64_t> randomFingerprints(int n, int words, std::uint32_t seed) {
  std::mt19937_64 rng(seed);
  std::vector<std::uint64_t> fp(static_cast<std::size_t>(n) * words, 0);
  for (int m = 0; m < n; ++m) {
    // Between 5 and 64 draws; a bit drawn twice is set once, so a row may hold fewer.
    const int bits = 5 + static_cast<int>(rng() % 60);
    for (int b = 0; b < bits; ++b) {
      const std::uint64_t bit = rng() % (64u * words);
      // With 4 words, bit 70 of row 2 lands in word 2 * 4 + 1 = 9, at position 6.
      fp[static_cast<std::size_t>(m) * words + bit / 64] |= std::uint64_t{1} << (bit % 64);
    }
  }
  return fp;
}

double tanimoto(const std::uint64_t* a, const std::uint64_t* b, int words) {
  int both = 0, either = 0;
  for (int i = 0; i < words; ++i) {
    both += __builtin_popcountll(a[i] & b[i]);
    either += __builtin_popcountll(a[i] | b[i]);
  }
  // Two empty fingerprints have no bits to divide by and count as identical, as EmptyCases expects
  // of the index.
  return either == 0 ? 1.0 : static_cast<double>(both) / either;
}

}  // namespace

TEST(FingerprintIndex, FindsWhatAFullScanFinds) {
  const int words = 4, n = 500, queries = 200;
  const auto train = randomFingerprints(n, words, 1);
  const auto query = randomFingerprints(queries, words, 2);
  FingerprintIndex index(words);
  for (int t = 0; t < n; ++t) index.add(&train[static_cast<std::size_t>(t) * words]);
  for (int q = 0; q < queries; ++q) {
    const std::uint64_t* fq = &query[static_cast<std::size_t>(q) * words];
    double best = 0;
    for (int t = 0; t < n; ++t) {
      const double s = tanimoto(fq, &train[static_cast<std::size_t>(t) * words], words);
      best = std::max(best, s);
    }
    int nearest = -2;
    ASSERT_DOUBLE_EQ(index.maxSimilarity(fq, &nearest), best) << "query " << q;
    // Several rows may tie for the best, so the row returned is judged by its similarity, not its
    // number.
    EXPECT_DOUBLE_EQ(tanimoto(fq, &train[static_cast<std::size_t>(nearest) * words], words), best);
  }
  // A training fingerprint finds itself.
  EXPECT_DOUBLE_EQ(index.maxSimilarity(&train[7 * words]), 1.0);
}

TEST(FingerprintIndex, EmptyCases) {
  FingerprintIndex none(2);
  const std::uint64_t q[2] = {1, 0}, zero[2] = {0, 0};
  EXPECT_DOUBLE_EQ(none.maxSimilarity(q), 0.0);
  FingerprintIndex one(2);
  one.add(zero);
  EXPECT_DOUBLE_EQ(one.maxSimilarity(q), 0.0);
  EXPECT_DOUBLE_EQ(one.maxSimilarity(zero), 1.0);  // two empty fingerprints are alike
}

TEST(DescriptorIndex, MeanOfTheNearest) {
  DescriptorIndex index(2);
  const double points[][2] = {{0, 0}, {3, 4}, {0, 1}, {10, 10}};
  for (const auto& p : points) index.add(p);
  const double q[2] = {0, 0};
  EXPECT_DOUBLE_EQ(index.meanNearestDistance(q, 1), 0.0);
  // In order of adding, the distances are 0, 5, 1 and sqrt(200); the nearest three average 2.
  EXPECT_DOUBLE_EQ(index.meanNearestDistance(q, 3), (0.0 + 1.0 + 5.0) / 3);
  EXPECT_DOUBLE_EQ(index.meanNearestDistance(q, 99), (0.0 + 1.0 + 5.0 + std::sqrt(200.0)) / 4);
  EXPECT_TRUE(std::isnan(DescriptorIndex(2).meanNearestDistance(q, 1)));
}

TEST(LowerQuantile, InterpolatesBetweenOrderedValues) {
  EXPECT_DOUBLE_EQ(lowerQuantile({4, 1, 3, 2, 5}, 0.0), 1.0);
  EXPECT_DOUBLE_EQ(lowerQuantile({4, 1, 3, 2, 5}, 0.25), 2.0);
  // Position 0.05 * (5 - 1) = 0.2 lies between the ordered values 1 and 2: 1 + 0.2 * (2 - 1) =
  // 1.2.
  EXPECT_DOUBLE_EQ(lowerQuantile({4, 1, 3, 2, 5}, 0.05), 1.2);
  EXPECT_DOUBLE_EQ(lowerQuantile({7}, 0.05), 7.0);
  EXPECT_TRUE(std::isnan(lowerQuantile({}, 0.05)));
}
