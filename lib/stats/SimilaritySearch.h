#pragma once
// Nearest training molecules of a query, for the applicability domain: the
// largest Tanimoto similarity of bit fingerprints, and the mean Euclidean
// distance to the nearest learned descriptors. Both indexes are built once
// from the training molecules and searched without allocating.

#include <cstdint>
#include <vector>

namespace tarnel {

// Fingerprints of a fixed number of 64-bit words. The search visits the
// training fingerprints in order of their bit counts outward from the
// query's and stops when no remaining count can beat the best similarity
// found (Tanimoto <= min(a, b) / max(a, b) for bit counts a and b).
class FingerprintIndex {
public:
  explicit FingerprintIndex(int words);
  void add(const std::uint64_t* fingerprint);
  // Largest similarity to any added fingerprint (0 when none was added, or
  // both are empty); *nearest, when given, the 0-based position of that one.
  double maxSimilarity(const std::uint64_t* query, int* nearest = nullptr) const;
  int size() const { return static_cast<int>(counts_.size()); }
  int words() const { return words_; }

private:
  int words_;
  std::vector<std::uint64_t> bits_;      // words_ per fingerprint, as added
  std::vector<int> counts_;              // bit count per fingerprint
  mutable std::vector<int> byCount_;     // positions sorted by bit count
  mutable std::vector<int> countStart_;  // first entry of byCount_ per count
  mutable bool sorted_ = false;
  void sort() const;
};

// Descriptors of a fixed length; brute force, as they are short.
class DescriptorIndex {
public:
  explicit DescriptorIndex(int length);
  void add(const double* descriptor);
  // Mean distance to the k nearest added descriptors (fewer when fewer were
  // added; NaN when none). A query equal to a training descriptor counts.
  double meanNearestDistance(const double* query, int k) const;
  int size() const { return length_ == 0 ? 0 : static_cast<int>(values_.size()) / length_; }

private:
  int length_;
  std::vector<double> values_;
};

// The value below which a share of the values falls (lower empirical
// quantile, as the threshold of "out of domain"); NaN for no values.
double lowerQuantile(std::vector<double> values, double share);

}  // namespace tarnel
