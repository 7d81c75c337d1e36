#include "ApplicabilityDomain.h"

#include <gtest/gtest.h>

#include <cmath>

#include "General.h"
#include "MoleculeFeatures.h"

using namespace tarnel;

namespace {

// A fingerprint with bits [first, first + count) set.
std::vector<std::uint64_t> bits(int first, int count) {
  std::vector<std::uint64_t> w(kMorganWords, 0);
  for (int b = first; b < first + count; ++b) w[static_cast<std::size_t>(b / 64)] |= std::uint64_t{1} << (b % 64);
  return w;
}

ApplicabilityDomain twoMolecules() {
  ApplicabilityDomain d(2);
  const double a[2] = {0, 0}, b[2] = {10, 0};
  d.add(bits(0, 10).data(), a);
  d.add(bits(100, 10).data(), b);
  // 21 validation molecules: the 5 % tails by interpolation.
  std::vector<double> similarities, distances;
  for (int i = 0; i <= 20; ++i) {
    similarities.push_back(0.4 + 0.03 * i);
    distances.push_back(8.0 - 0.1 * i);
  }
  d.setThresholds(similarities, distances);
  return d;
}

TEST(ApplicabilityDomain, SimilarityOrDistanceOutsideTheValidationTailIsOut) {
  const ApplicabilityDomain d = twoMolecules();
  EXPECT_DOUBLE_EQ(d.similarityThreshold(), 0.43);
  EXPECT_DOUBLE_EQ(d.distanceThreshold(), 7.9);  // near: mean distance 5 to the two
  const double near[2] = {5, 0}, far[2] = {5, 100};
  const struct {
    std::vector<std::uint64_t> fingerprint;
    const double* descriptor;
    double similarity;
    bool inside;
  } cases[] = {
      {bits(0, 10), near, 1.0, true},    // a training molecule's bits, between the descriptors
      {bits(0, 20), near, 0.5, true},    // half the bits
      {bits(0, 40), near, 0.25, false},  // too dissimilar
      {bits(0, 10), far, 1.0, false},    // the bits of a training molecule, a descriptor far away
  };
  for (const auto& c : cases) {
    const DomainCheck check = d.check(c.fingerprint.data(), c.descriptor);
    EXPECT_DOUBLE_EQ(check.similarity, c.similarity);
    EXPECT_EQ(check.inside, c.inside) << c.similarity;
  }
  // Without a fingerprint only the descriptor decides.
  EXPECT_TRUE(std::isnan(d.check(nullptr, near).similarity));
  EXPECT_TRUE(d.check(nullptr, near).inside);
  EXPECT_FALSE(d.check(nullptr, far).inside);
}

TEST(ApplicabilityDomain, FileReadsBackToTheSameChecksAndRefusesDamage) {
  const ApplicabilityDomain d = twoMolecules();
  const ApplicabilityDomain back = ApplicabilityDomain::parse(d.text(), "m/domain");
  EXPECT_EQ(back.text(), d.text());
  const double q[2] = {1.5, 2.5};
  const std::vector<std::uint64_t> f = bits(3, 30);
  EXPECT_EQ(back.check(f.data(), q).similarity, d.check(f.data(), q).similarity);
  EXPECT_EQ(back.check(f.data(), q).distance, d.check(f.data(), q).distance);

  const std::string good = d.text();
  const std::string row = good.substr(good.find("training 2 2\n") + 13);
  const struct {
    std::string text;
    const char* words;
  } damaged[] = {
      {"domain 2\n", "expected \"domain 1\""},
      {"domain 1\nsimilarity-threshold x\n", "expected similarity-threshold NUMBER"},
      {"domain 1\nsimilarity-threshold 0.5\ndistance-threshold 1\ntraining 2 0\n", "expected training MOLECULES LENGTH"},
      {"domain 1\nsimilarity-threshold 0.5\ndistance-threshold 1\ntraining 3 2\n" + row, "ends before"},
      {"domain 1\nsimilarity-threshold 0.5\ndistance-threshold 1\ntraining 1 2\n00ff\n", "hexadecimal digits"},
      {"domain 1\nsimilarity-threshold 0.5\ndistance-threshold 1\ntraining 1 3\n" + row, "finite descriptor values"},
      {"domain 1\nsimilarity-threshold 0.5\ndistance-threshold 1\ntraining 1 2\n" + row, "more lines than"},
  };
  for (const auto& c : damaged) {
    std::string message;
    try {
      ApplicabilityDomain::parse(c.text, "m/domain");
    } catch (const Fatal& e) {
      message = e.message();
    }
    EXPECT_NE(message.find("m/domain"), std::string::npos) << c.text;
    EXPECT_NE(message.find(c.words), std::string::npos) << c.words << " -> " << message;
  }
}

}  // namespace
