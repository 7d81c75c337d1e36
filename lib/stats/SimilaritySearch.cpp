/*
 * Answers nearest-neighbour queries over fingerprints and descriptors stored back to back in flat
 * vectors, where entry t starts at t times the entry length. Adding a fingerprint only marks the
 * order by bit count as stale; the next query rebuilds it, writing the mutable members although it
 * is const. Descriptors need no such preparation and are scanned in full.
 */
#include "SimilaritySearch.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

namespace tarnel {
namespace {

int popcount(const std::uint64_t* w, int words) {
  int c = 0;
  for (int i = 0; i < words; ++i) c += __builtin_popcountll(w[i]);
  return c;
}

}  // namespace

FingerprintIndex::FingerprintIndex(int words) : words_(std::max(words, 1)) {}

void FingerprintIndex::add(const std::uint64_t* fingerprint) {
  bits_.insert(bits_.end(), fingerprint, fingerprint + words_);
  counts_.push_back(popcount(fingerprint, words_));
  sorted_ = false;
}

void FingerprintIndex::sort() const {
  byCount_.resize(counts_.size());
  std::iota(byCount_.begin(), byCount_.end(), 0);
  std::stable_sort(byCount_.begin(), byCount_.end(),
                   [&](int a, int b) { return counts_[a] < counts_[b]; });
  // After the running sum, countStart_[c] is how many fingerprints have fewer than c bits, so
  // those with exactly c fill byCount_ from there up to countStart_[c + 1]. Bit counts 2, 0, 2
  // give 0, 1, 1, 3. The two extra slots allow for count 0 and the end mark.
  countStart_.assign(static_cast<std::size_t>(words_) * 64 + 2, 0);
  for (const int c : counts_) ++countStart_[static_cast<std::size_t>(c) + 1];
  std::partial_sum(countStart_.begin(), countStart_.end(), countStart_.begin());
  sorted_ = true;
}

double FingerprintIndex::maxSimilarity(const std::uint64_t* query, int* nearest) const {
  if (!sorted_) sort();
  if (nearest) *nearest = -1;
  if (counts_.empty()) return 0.0;
  const int a = popcount(query, words_), maxCount = words_ * 64;
  double best = -1;
  auto visit = [&](int count) {
    for (int e = countStart_[count]; e < countStart_[count + 1]; ++e) {
      const int t = byCount_[e];
      const std::uint64_t* w = &bits_[static_cast<std::size_t>(t) * words_];
      int common = 0;
      for (int i = 0; i < words_; ++i) common += __builtin_popcountll(w[i] & query[i]);
      const int either = a + counts_[t] - common;
      const double s = either == 0 ? 1.0 : static_cast<double>(common) / either;
      // On equal similarity the lower position wins, so the reported neighbour does not depend on
      // visiting order. This is why the search below stops only when the bound is strictly under
      // the best.
      if (s > best || (s == best && nearest && t < *nearest)) {
        best = s;
        if (nearest) *nearest = t;
      }
    }
  };
  // Counts nearest to the query's first; the bound falls as they move away.
  for (int d = 0; d <= maxCount; ++d) {
    const int lo = a - d, hi = a + d;
    if (lo < 0 && hi > maxCount) break;
    // For 20 query bits and d = 4, counts 16 and 24 can reach at most 16/20 = 0.8 and 20/24 =
    // 0.833, so a best of 0.85 ends the search. A side out of range gets -1.
    const double boundLo = lo >= 0 ? (a == 0 ? 1.0 : static_cast<double>(lo) / a) : -1;
    const double boundHi = hi <= maxCount ? static_cast<double>(a) / hi : -1;
    if (std::max(boundLo, boundHi) < best) break;
    if (lo >= 0 && boundLo >= best) visit(lo);
    if (d > 0 && hi <= maxCount && boundHi >= best) visit(hi);
  }
  return std::max(best, 0.0);
}

DescriptorIndex::DescriptorIndex(int length) : length_(std::max(length, 0)) {}

void DescriptorIndex::add(const double* descriptor) {
  values_.insert(values_.end(), descriptor, descriptor + length_);
}

double DescriptorIndex::meanNearestDistance(const double* query, int k) const {
  const int n = size();
  if (n == 0 || k < 1) return std::numeric_limits<double>::quiet_NaN();
  k = std::min(k, n);
  // The k smallest squared distances, kept sorted in a small fixed buffer.
  constexpr int kMax = 16;
  // At most 16 neighbours enter the mean, whatever k asks for.
  k = std::min(k, kMax);
  double nearest[kMax];
  int filled = 0;
  for (int t = 0; t < n; ++t) {
    const double* v = &values_[static_cast<std::size_t>(t) * length_];
    double d2 = 0;
    for (int i = 0; i < length_; ++i) d2 += (v[i] - query[i]) * (v[i] - query[i]);
    if (filled == k && d2 >= nearest[k - 1]) continue;
    // A new distance takes a free slot while the buffer fills, and later replaces the largest.
    // With 1 and 4 kept for k = 2, a 2 drops the 4 and leaves 1, 2.
    int at = filled < k ? filled++ : k - 1;
    while (at > 0 && nearest[at - 1] > d2) {
      nearest[at] = nearest[at - 1];
      --at;
    }
    nearest[at] = d2;
  }
  double sum = 0;
  // Squares sort like the distances themselves, so roots are needed only for the kept ones.
  for (int i = 0; i < filled; ++i) sum += std::sqrt(nearest[i]);
  return sum / filled;
}

double lowerQuantile(std::vector<double> values, double share) {
  if (values.empty()) return std::numeric_limits<double>::quiet_NaN();
  std::sort(values.begin(), values.end());
  // Interpolates between neighbours: for 10, 20, 30, 40 and share 0.25 the position is 0.75 and
  // the result 17.5.
  const double pos = std::clamp(share, 0.0, 1.0) * static_cast<double>(values.size() - 1);
  const std::size_t i = static_cast<std::size_t>(pos);
  const double f = pos - static_cast<double>(i);
  return i + 1 < values.size() ? values[i] + f * (values[i + 1] - values[i]) : values[i];
}

}  // namespace tarnel
