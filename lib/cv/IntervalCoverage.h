#pragma once
// How well a cross-validation's prediction intervals hold: the share of test
// molecules whose measured value lies inside its interval, and the intervals'
// mean width, for the intervals normalised by the spread and for the
// constant-width ones calibrated on the same molecules.

#include <string>
#include <vector>

#include "Summary.h"

namespace tarnel {

struct IntervalCoverage {
  int n = 0;  // test molecules with an interval (0: the folds have none)
  double coverage = 0, meanWidth = 0;
  double constantCoverage = 0, constantMeanWidth = 0;
};

IntervalCoverage intervalCoverage(const std::vector<PredictionRow>& rows);

// The lines the text report prints ("" when there are no intervals);
// `nominal` is the coverage the intervals were made for.
std::string intervalCoverageText(const IntervalCoverage& c, double nominal);

}  // namespace tarnel
