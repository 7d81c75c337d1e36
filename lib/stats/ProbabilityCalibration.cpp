#include "ProbabilityCalibration.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tarnel {
namespace {

double logit(double p) {
  // The clamp keeps the logits of 0 and 1 finite, at about -27.6 and 27.6.
  const double eps = 1e-12;
  p = std::min(std::max(p, eps), 1 - eps);
  return std::log(p / (1 - p));
}

double sigmoid(double z) {
  // Each branch raises e only to a power of at most 0; a single formula would overflow for large
  // |z|, and the second one would end in inf / inf.
  return z >= 0 ? 1 / (1 + std::exp(-z)) : std::exp(z) / (1 + std::exp(z));
}

}  // namespace

PlattScaling PlattScaling::fit(const std::vector<double>& labels,
                               const std::vector<double>& probability) {
  std::vector<double> x, t;
  double positives = 0, negatives = 0;
  const std::size_t n = std::min(labels.size(), probability.size());
  for (std::size_t i = 0; i < n; ++i) {
    if (std::isnan(labels[i])) continue;
    x.push_back(logit(probability[i]));
    t.push_back(labels[i]);
    (labels[i] == 1.0 ? positives : negatives) += 1;
  }
  PlattScaling s;
  if (positives == 0 || negatives == 0) return s;  // nothing to calibrate against
  // With 8 positives and 3 negatives the targets become 9/10 and 1/5 instead of 1 and 0.
  const double hi = (positives + 1) / (positives + 2), lo = 1 / (negatives + 2);
  for (double& v : t) v = v == 1.0 ? hi : lo;
  // Newton steps on (a, b) with a backtracking line search: the loss is convex.
  auto loss = [&](double a, double b) {
    double l = 0;
    for (std::size_t i = 0; i < x.size(); ++i) {
      const double z = a * x[i] + b;
      // log(1 + e^z) - t z, computed without overflow
      l += (z > 0 ? z + std::log1p(std::exp(-z)) : std::log1p(std::exp(z))) - t[i] * z;
    }
    return l;
  };
  double a = 1, b = 0, current = loss(a, b);
  for (int iter = 0; iter < 100; ++iter) {
    double ga = 0, gb = 0, haa = 1e-12, hab = 0, hbb = 1e-12;
    for (std::size_t i = 0; i < x.size(); ++i) {
      const double p = sigmoid(a * x[i] + b), r = p - t[i], w = p * (1 - p);
      ga += r * x[i];
      gb += r;
      haa += w * x[i] * x[i];
      hab += w * x[i];
      hbb += w;
    }
    const double det = haa * hbb - hab * hab;
    // The negated test also stops on a NaN determinant; a and b keep their last accepted values.
    if (!(det > 0)) break;
    // Solves the 2x2 system of Hessian and gradient by Cramer's rule.
    const double da = (hbb * ga - hab * gb) / det, db = (haa * gb - hab * ga) / det;
    double step = 1;
    bool improved = false;
    // The full step is tried first and halved until the loss falls. If 30 trials bring no fall, a
    // and b stay put and the outer loop ends. A step with a negligible relative gain is still
    // taken, but is the last.
    for (int k = 0; k < 30; ++k, step /= 2) {
      const double next = loss(a - step * da, b - step * db);
      if (next < current) {
        a -= step * da;
        b -= step * db;
        improved = current - next > 1e-12 * std::max(1.0, std::fabs(current));
        current = next;
        break;
      }
    }
    if (!improved) break;
  }
  s.a = a;
  s.b = b;
  return s;
}

double PlattScaling::apply(double probability) const {
  return sigmoid(a * logit(probability) + b);
}

std::vector<double> plattRecalibrated(const std::vector<double>& calibrationLabels,
                                      const std::vector<double>& calibrationProbability,
                                      const std::vector<double>& probability) {
  const PlattScaling platt = PlattScaling::fit(calibrationLabels, calibrationProbability);
  std::vector<double> out;
  for (const double p : probability) out.push_back(platt.apply(p));
  return out;
}

std::vector<ReliabilityBin> reliabilityBins(const std::vector<double>& labels,
                                            const std::vector<double>& probability, int bins) {
  std::vector<ReliabilityBin> out(static_cast<std::size_t>(std::max(bins, 1)));
  const std::size_t n = std::min(labels.size(), probability.size());
  for (std::size_t i = 0; i < n; ++i) {
    if (std::isnan(labels[i]) || std::isnan(probability[i])) continue;
    const double p = std::min(std::max(probability[i], 0.0), 1.0);
    // A probability of 1 would index one past the end: with 10 bins, 0.35 goes to bin 3 and 1.0 to
    // bin 9.
    const auto b = std::min(static_cast<std::size_t>(p * static_cast<double>(out.size())),
                            out.size() - 1);
    out[b].n += 1;
    out[b].meanProbability += p;
    out[b].observedRate += labels[i];
  }
  for (ReliabilityBin& bin : out) {
    // An empty bin keeps its zeros and has no weight in the calibration error.
    if (bin.n == 0) continue;
    bin.meanProbability /= bin.n;
    bin.observedRate /= bin.n;
  }
  return out;
}

double expectedCalibrationError(const std::vector<double>& labels,
                                const std::vector<double>& probability, int bins) {
  const std::vector<ReliabilityBin> all = reliabilityBins(labels, probability, bins);
  double total = 0, error = 0;
  for (const ReliabilityBin& bin : all) {
    total += bin.n;
    error += bin.n * std::fabs(bin.meanProbability - bin.observedRate);
  }
  return total == 0 ? std::numeric_limits<double>::quiet_NaN() : error / total;
}

}  // namespace tarnel
