/*
 * Scores predictions target by target and reduces the scores to one number. scoreTargets() walks
 * the tables row by row, drops pairs whose label is missing, and fills either the classification
 * or the regression measures, leaving the other kind at 0. A target without labels gets NaN
 * measures, and meanLoss() skips it by its count so that the NaN does not spread.
 */
#include "TargetScores.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <sstream>

#include "Tarnel.h"

namespace {

constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();

double logLoss(const std::vector<double>& p, const std::vector<double>& t) {
  // Probabilities are kept off 0 and 1 so that one confident error is large, not infinite.
  double total = 0;
  for (std::size_t i = 0; i < p.size(); ++i) {
    // A prediction of 0 for a label of 1 thus costs about 34.5, the negative logarithm of 1e-15.
    const double q = std::min(std::max(p[i], 1e-15), 1.0 - 1e-15);
    total -= t[i] == 1.0 ? std::log(q) : std::log(1.0 - q);
  }
  return total / static_cast<double>(p.size());
}

}  // namespace

double areaUnderRoc(const std::vector<double>& scores, const std::vector<double>& labels) {
  const std::size_t n = scores.size();
  std::vector<std::size_t> order(n);
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return scores[a] < scores[b]; });
  // Mann-Whitney: the positives' mean rank, tied scores sharing their ranks.
  double positives = 0, rankSum = 0;
  for (std::size_t i = 0; i < n;) {
    std::size_t j = i;
    while (j < n && scores[order[j]] == scores[order[i]]) ++j;
    // Ranks count from 1, so the tied run covers ranks i + 1 to j and each member gets their mean:
    // with i = 1 and j = 3, ranks 2 and 3 become 2.5.
    const double rank = 0.5 * static_cast<double>(i + 1 + j);
    for (std::size_t k = i; k < j; ++k)
      if (labels[order[k]] == 1.0) {
        positives += 1;
        rankSum += rank;
      }
    i = j;
  }
  const double negatives = static_cast<double>(n) - positives;
  if (positives == 0 || negatives == 0) return notANumber;
  // Subtracts the smallest rank sum the positives could have. Scores 0.1, 0.4, 0.8 with labels 0,
  // 1, 1 give a rank sum of 5, and (5 - 3) / (2 * 1) = 1, a perfect ordering.
  return (rankSum - positives * (positives + 1) / 2) / (positives * negatives);
}

std::vector<TargetScore> scoreTargets(const std::vector<double>& predictions, const std::vector<double>& labels,
                                      int n, int targets, bool classification) {
  std::vector<TargetScore> scores(static_cast<std::size_t>(targets));
  for (int k = 0; k < targets; ++k) {
    std::vector<double> p, t;
    for (int i = 0; i < n; ++i) {
      const std::size_t at = static_cast<std::size_t>(i) * targets + k;
      if (std::isnan(labels[at])) continue;
      p.push_back(predictions[at]);
      t.push_back(labels[at]);
    }
    TargetScore& s = scores[k];
    s.labelled = static_cast<int>(t.size());
    if (t.empty()) {
      s.rmse = s.aae = s.r2 = s.logLoss = s.auroc = s.accuracy = notANumber;
      continue;
    }
    if (classification) {
      s.logLoss = logLoss(p, t);
      s.auroc = areaUnderRoc(p, t);
      double right = 0;
      for (std::size_t i = 0; i < t.size(); ++i) right += (p[i] >= 0.5) == (t[i] == 1.0) ? 1 : 0;
      s.accuracy = right / static_cast<double>(t.size());
    } else {
      const std::vector<double> error = Tarnel::computeError(t, p, s.labelled);
      s.rmse = error[0];
      s.aae = error[1];
      s.r2 = Tarnel::computeCorrelation(t, p, s.labelled);
    }
  }
  return scores;
}

double meanLoss(const std::vector<TargetScore>& scores, const std::vector<double>& ranges, bool classification) {
  double total = 0;
  int counted = 0;
  for (std::size_t k = 0; k < scores.size(); ++k) {
    if (scores[k].labelled == 0) continue;
    // An RMSE of 0.5 on a range of 10 adds 0.05. A labelled regression target needs a non-zero
    // range; classification does not read ranges.
    total += classification ? scores[k].logLoss : scores[k].rmse / ranges[k];
    ++counted;
  }
  return counted == 0 ? notANumber : total / counted;
}

std::string labelText(double label) {
  if (std::isnan(label)) return "NA";
  std::ostringstream text;
  // Default stream formatting keeps six significant digits, so 1.23456789 becomes 1.23457.
  text << label;
  return text.str();
}
