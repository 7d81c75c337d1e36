/*
 * Scores predictions against measurements, first dropping the pairs that lack a measured value, so
 * the counts and means run over labelled pairs alone. Both score functions preset their doubles to
 * NaN and return early where nothing more is defined, which leaves the remaining scores at NaN.
 * The rank helper serves both: Spearman is a Pearson correlation of two rank lists, and the AUROC
 * comes from a rank sum, so ties are treated alike in each.
 */
#include "EndpointScores.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

namespace tarnel {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The pairs whose measured value is present, in their given order.
void presentPairs(const std::vector<double>& measured, const std::vector<double>& predicted,
                  std::vector<double>& m, std::vector<double>& p) {
  // Surplus entries of the longer vector are ignored.
  const std::size_t n = std::min(measured.size(), predicted.size());
  for (std::size_t i = 0; i < n; ++i) {
    if (std::isnan(measured[i])) continue;
    m.push_back(measured[i]);
    p.push_back(predicted[i]);
  }
}

// Works on centred sums without dividing them by n, since that factor cancels in the ratio. A
// constant side has a sum of 0 and would divide by 0, so it gives NaN.
double pearson(const std::vector<double>& a, const std::vector<double>& b) {
  const std::size_t n = a.size();
  if (n < 2) return kNaN;
  const double ma = std::accumulate(a.begin(), a.end(), 0.0) / static_cast<double>(n);
  const double mb = std::accumulate(b.begin(), b.end(), 0.0) / static_cast<double>(n);
  double saa = 0, sbb = 0, sab = 0;
  for (std::size_t i = 0; i < n; ++i) {
    saa += (a[i] - ma) * (a[i] - ma);
    sbb += (b[i] - mb) * (b[i] - mb);
    sab += (a[i] - ma) * (b[i] - mb);
  }
  return (saa == 0 || sbb == 0) ? kNaN : sab / std::sqrt(saa * sbb);
}

}  // namespace

std::vector<double> averageRanks(const std::vector<double>& values) {
  std::vector<std::size_t> order(values.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t x, std::size_t y) { return values[x] < values[y]; });
  std::vector<double> ranks(values.size());
  // Each pass handles one run i..j of equal values in sorted order. For 5, 7, 7, 9 the run i = 1,
  // j = 2 gets (1 + 2) / 2 + 1 = 2.5, so the ranks are 1, 2.5, 2.5, 4.
  for (std::size_t i = 0; i < order.size();) {
    std::size_t j = i;
    while (j + 1 < order.size() && values[order[j + 1]] == values[order[i]]) ++j;
    const double mean = (static_cast<double>(i) + static_cast<double>(j)) / 2.0 + 1.0;
    for (std::size_t t = i; t <= j; ++t) ranks[order[t]] = mean;
    i = j + 1;
  }
  return ranks;
}

RegressionScores regressionScores(const std::vector<double>& measured,
                                  const std::vector<double>& predicted) {
  std::vector<double> m, p;
  presentPairs(measured, predicted, m, p);
  RegressionScores s;
  s.n = static_cast<int>(m.size());
  s.rmse = s.mae = s.r2 = s.spearman = kNaN;
  if (m.empty()) return s;
  const double n = static_cast<double>(m.size());
  double squares = 0, absolutes = 0;
  for (std::size_t i = 0; i < m.size(); ++i) {
    squares += (p[i] - m[i]) * (p[i] - m[i]);
    absolutes += std::fabs(p[i] - m[i]);
  }
  s.rmse = std::sqrt(squares / n);
  s.mae = absolutes / n;
  const double mean = std::accumulate(m.begin(), m.end(), 0.0) / n;
  // This is the squared error of predicting the measured mean for every pair; a model that does
  // worse gets a negative r2.
  double total = 0;
  for (const double v : m) total += (v - mean) * (v - mean);
  // Constant measured values: a perfect fit scores 1, any other 0.
  if (s.n >= 2) s.r2 = total == 0 ? (squares == 0 ? 1.0 : 0.0) : 1.0 - squares / total;
  s.spearman = pearson(averageRanks(m), averageRanks(p));
  return s;
}

ClassificationScores classificationScores(const std::vector<double>& labels,
                                          const std::vector<double>& probability) {
  std::vector<double> y, p;
  presentPairs(labels, probability, y, p);
  ClassificationScores s;
  s.n = static_cast<int>(y.size());
  s.auroc = s.auprc = s.accuracy = s.mcc = s.brier = kNaN;
  if (y.empty()) return s;
  double tp = 0, tn = 0, fp = 0, fn = 0, squares = 0;
  for (std::size_t i = 0; i < y.size(); ++i) {
    const bool positive = y[i] == 1.0, called = p[i] >= 0.5;
    s.positives += positive ? 1 : 0;
    (positive ? (called ? tp : fn) : (called ? fp : tn)) += 1;
    squares += (p[i] - y[i]) * (p[i] - y[i]);
  }
  const double n = static_cast<double>(y.size());
  s.brier = squares / n;
  s.accuracy = (tp + tn) / n;
  // A margin is 0 when a class is absent or never called: calling everything 1 makes tn + fn = 0,
  // and the formula would become 0 / 0.
  const double margins = (tp + fp) * (tp + fn) * (tn + fp) * (tn + fn);
  s.mcc = margins == 0 ? 0.0 : (tp * tn - fp * fn) / std::sqrt(margins);
  const double positives = s.positives, negatives = n - positives;
  if (positives == 0 || negatives == 0) return s;  // ranking undefined with one class

  // AUROC from the rank sum of the positives (Mann-Whitney).
  const std::vector<double> ranks = averageRanks(p);
  double rankSum = 0;
  for (std::size_t i = 0; i < y.size(); ++i)
    if (y[i] == 1.0) rankSum += ranks[i];
  // The subtracted term is the smallest rank sum the positives can have, so the difference counts
  // the positive-negative pairs in the right order. Probabilities 0.2, 0.6, 0.4, 0.8 with labels
  // 0, 0, 1, 1 give the positives ranks 2 and 4: (6 - 3) / 4 = 0.75.
  s.auroc = (rankSum - positives * (positives + 1) / 2) / (positives * negatives);

  // Average precision over the distinct thresholds, highest first.
  std::vector<std::size_t> order(y.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return p[a] > p[b]; });
  double hits = 0, seen = 0, lastRecall = 0, ap = 0;
  for (std::size_t i = 0; i < order.size();) {
    std::size_t j = i;
    // Equal probabilities enter as one step, because no threshold separates them; taken singly,
    // they would make the score depend on input order.
    for (; j < order.size() && p[order[j]] == p[order[i]]; ++j) {
      hits += y[order[j]];
      seen += 1;
    }
    const double recall = hits / positives;
    // Labels 1, 0, 1, 0 from the highest probability down give 0.5 * 1 + 0 + 0.5 * 2/3 + 0 =
    // 0.833.
    ap += (recall - lastRecall) * (hits / seen);
    lastRecall = recall;
    i = j;
  }
  s.auprc = ap;
  return s;
}

}  // namespace tarnel
