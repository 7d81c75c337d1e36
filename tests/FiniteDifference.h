#pragma once
// Central-difference checks of accumulated layer gradients, shared by the
// network tests.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "Layer.h"

// d cost / d p by central differences, p restored afterwards.
inline double centralDifference(double& p, const std::function<double()>& cost) {
  const double h = 1e-6, keep = p;
  p = keep + h;
  const double up = cost();
  p = keep - h;
  const double down = cost();
  p = keep;
  return (up - down) / (2 * h);
}

// Relative agreement to 1e-6 (measured against at least 1e-3, so derivatives
// that are 0 are not compared to rounding noise).
inline void expectNear(double analytic, double numeric, const std::string& what) {
  EXPECT_LE(std::fabs(analytic - numeric), 1e-6 * std::max(std::fabs(numeric), 1e-3))
      << what << ": analytic " << analytic << ", numeric " << numeric;
}

// Every dW and dB entry of the layers against the cost's numeric derivative.
inline void expectLayerGradients(const std::vector<Layer*>& layers, const std::function<double()>& cost,
                                 const std::string& label) {
  for (size_t n = 0; n < layers.size(); ++n) {
    Layer& l = *layers[n];
    const std::string where = label + " layer " + std::to_string(n);
    for (size_t k = 0; k < l.W.size(); ++k)
      expectNear(l.dW[k], centralDifference(l.W[k], cost), where + " dW " + std::to_string(k));
    for (size_t i = 0; i < l.B.size(); ++i)
      expectNear(l.dB[i], centralDifference(l.B[i], cost), where + " dB " + std::to_string(i));
  }
}

// Distinct, reproducible weights for a test network.
inline void fillLayer(Layer& l) {
  for (size_t k = 0; k < l.W.size(); ++k) l.W[k] = 0.4 * std::sin(0.7 + 1.3 * static_cast<double>(k));
  for (size_t i = 0; i < l.B.size(); ++i) l.B[i] = 0.2 * std::cos(0.3 + static_cast<double>(i));
}
