#include "ConformalInterval.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace tarnel {

ConformalInterval::ConformalInterval(std::vector<double> sortedScores, double floor)
    : scores_(std::move(sortedScores)), floor_(floor) {}

ConformalInterval ConformalInterval::fit(const std::vector<double>& measured,
                                         const std::vector<double>& predicted,
                                         const std::vector<double>& difficulty) {
  std::vector<double> d;
  const std::size_t n = std::min({measured.size(), predicted.size(), difficulty.size()});
  for (std::size_t i = 0; i < n; ++i)
    if (!std::isnan(measured[i])) d.push_back(difficulty[i]);
  double floor = 1.0;
  if (!d.empty()) {
    std::vector<double> sorted = d;
    std::sort(sorted.begin(), sorted.end());
    const std::size_t m = sorted.size();
    const double median = m % 2 ? sorted[m / 2] : (sorted[m / 2 - 1] + sorted[m / 2]) / 2;
    // A median of 0 leaves the floor at 1: difficulties 0, 0, 3 do so.
    if (median > 0) floor = median;
  }
  std::vector<double> scores;
  for (std::size_t i = 0; i < n; ++i) {
    if (std::isnan(measured[i])) continue;
    scores.push_back(std::fabs(measured[i] - predicted[i]) / (difficulty[i] + floor));
  }
  std::sort(scores.begin(), scores.end());
  return ConformalInterval(std::move(scores), floor);
}

double ConformalInterval::quantile(double coverage) const {
  const double n = static_cast<double>(scores_.size());
  // With 9 scores, coverage 0.75 gives ceil(7.5) = 8, the eighth smallest, while 0.95 gives 10,
  // past the end, hence infinity.
  const double rank = std::ceil((n + 1) * coverage);  // 1-based
  if (!(coverage > 0 && coverage < 1) || rank > n) return std::numeric_limits<double>::infinity();
  return scores_[static_cast<std::size_t>(std::max(rank, 1.0)) - 1];
}

int ConformalInterval::scoresNeeded(double coverage) {
  if (!(coverage > 0 && coverage < 1)) return 0;
  // ceil((n + 1) c) <= n holds from about c / (1 - c) on; the rank is
  // checked as quantile computes it, so the two never disagree.
  double n = std::max(0.0, std::floor(coverage / (1 - coverage)) - 2);
  while (std::ceil((n + 1) * coverage) > n) ++n;
  return n < 2147483647.0 ? static_cast<int>(n) : 2147483647;
}

}  // namespace tarnel
