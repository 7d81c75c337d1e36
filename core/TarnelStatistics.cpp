// Error measures, scaling back to target units and small vector helpers.
#include <cmath>
#include <iostream>

#include "Console.h"
#include "Tarnel.h"

// Returns the root mean square error in result[0] and the mean absolute error in result[1].
// Targets {1, 3} against predictions {2, 5} give sqrt(5 / 2), about 1.58, and 3 / 2 = 1.5. Both
// divide by n, so n must be positive.
std::vector<double> Tarnel::computeError(const std::vector<double>& targets,
                                         const std::vector<double>& predictions, int n) {
  std::vector<double> result(2, 0.0);
  double squares = 0.0;
  for (int i = 0; i < n; ++i) {
    const double d = targets[i] - predictions[i];
    squares += d * d;
  }
  result[0] = std::sqrt(squares / n);
  double absolute = 0.0;
  for (int i = 0; i < n; ++i) absolute += std::fabs(targets[i] - predictions[i]);
  result[1] = absolute / n;
  return result;
}

// The result is the squared Pearson coefficient, so the sign of the relation is lost. A series
// without spread makes the divisor 0 and leaves no finite result.
double Tarnel::computeCorrelation(const std::vector<double>& a, const std::vector<double>& b,
                                  int n) {
  double sa = 0.0, sb = 0.0;
  for (int i = 0; i < n; ++i) {
    sa += a[i];
    sb += b[i];
  }
  const double ma = sa / n;
  const double mb = sb / n;
  double saa = 0.0, sbb = 0.0, sab = 0.0;
  for (int i = 0; i < n; ++i) {
    saa += (a[i] - ma) * (a[i] - ma);
    sbb += (b[i] - mb) * (b[i] - mb);
  }
  for (int i = 0; i < n; ++i) sab += a[i] * b[i];
  // The numerator equals the sum of products of deviations. For {1, 2, 3} and {2, 4, 6} it is 28 -
  // 2 * 3 * 4 = 4, the root is sqrt(8 * 2) = 4, and r is 1.
  const double r = (sab - (ma * n) * mb) / std::sqrt(sbb * saa);
  return r * r;
}

// Maps the scaled range bounds[2]..bounds[3] linearly onto bounds[0]..bounds[1]; the scaled ends
// must differ. With bounds starting {0, 10, -1, 1}, x = 0 becomes 5.
double Tarnel::denormalize(double x, const std::vector<double>& bounds) {
  return ((x - bounds[2]) * (bounds[1] - bounds[0])) / (bounds[3] - bounds[2]) + bounds[0];
}

double Tarnel::normalizeLogP(double x, const std::vector<double>& bounds) const {
  const double width = bounds[5] - bounds[4];
  // Training leaves logP unscaled when its range is zero; do the same here.
  if (width == 0.0) return x;
  return (bounds[3] - bounds[2]) * (x / width) + bounds[2];
}

void Tarnel::sum(double* a, const double* b, int n) const {
  for (int i = 0; i < n; ++i) a[i] = a[i] + b[i];
}

double Tarnel::computeAverageAtomsNumber(Molecule* const* molecules, int n) const {
  double total = 0.0;
  for (int i = 0; i < n; ++i) total += static_cast<double>(molecules[i]->graph->numNodes);
  return total / n;
}

void Tarnel::normalizeOut(double* values, int n, int divisor) const {
  for (int i = 0; i < n; ++i) values[i] = values[i] / static_cast<double>(divisor);
}

void Tarnel::computeAverageOut(double* values, int n, int divisor) const {
  normalizeOut(values, n, divisor);
}

void Tarnel::print(const double* values, int n, std::string label) const {
  console() << label;
  for (int i = 0; i < n; ++i) console() << values[i] << ' ';
  console() << std::endl;
}
