#pragma once
// Prediction intervals by split conformal prediction, normalised by a
// per-molecule difficulty (the seeds' spread): on molecules that did not
// train the model, the scores |measured - predicted| / (spread + floor) are
// kept sorted; an interval of coverage c is predicted +- q_c (spread + floor),
// q_c the ceil((n + 1) c)-th smallest score. On exchangeable data it covers
// at least c of new molecules on average, wider where the seeds disagree.
// With a difficulty of 0 for every molecule it is the constant-width interval.

#include <vector>

namespace tarnel {

class ConformalInterval {
public:
  ConformalInterval() = default;
  // measured, predicted, difficulty: one per calibration molecule; NaN
  // measured values are left out. The floor keeps a molecule whose seeds
  // agree exactly from getting an interval of width 0: it is the median
  // difficulty (or 1 when every difficulty is 0, which gives constant widths).
  static ConformalInterval fit(const std::vector<double>& measured,
                               const std::vector<double>& predicted,
                               const std::vector<double>& difficulty);
  // From stored values (sorted scores, ascending, and the floor).
  ConformalInterval(std::vector<double> sortedScores, double floor);

  // Half-width factor for coverage c in (0, 1): +infinity when the
  // calibration set is too small to promise c.
  double quantile(double coverage) const;
  // The fewest scores whose quantile of `coverage` is finite (9 for 0.9);
  // 0 for a coverage outside (0, 1), which no number of scores promises.
  static int scoresNeeded(double coverage);
  bool covers(double coverage) const {
    return coverage > 0 && coverage < 1 && scores_.size() >= static_cast<std::size_t>(scoresNeeded(coverage));
  }
  double halfWidth(double coverage, double difficulty) const {
    return quantile(coverage) * (difficulty + floor_);
  }
  const std::vector<double>& scores() const { return scores_; }
  double floor() const { return floor_; }

private:
  std::vector<double> scores_;
  double floor_ = 1.0;
};

}  // namespace tarnel
