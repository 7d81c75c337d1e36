#pragma once
// How well a cross-validation's prediction intervals hold: the share of test
// molecules whose measured value lies inside its interval, and the intervals'
// mean width, for the intervals normalised by the spread and for the
// constant-width ones calibrated on the same molecules; and both coverages in
// each third of the molecules by spread, which shows what the normalisation
// buys: the constant width over-covers where the seeds agree and under-covers
// where they do not.

#include <string>
#include <vector>

#include "Summary.h"

namespace tarnel {

struct IntervalCoverage {
  int n = 0;  // test molecules with an interval (0: the folds have none)
  double coverage = 0, meanWidth = 0;
  double constantCoverage = 0, constantMeanWidth = 0;
  // By spread, lowest third first (empty with one model or fewer than 3 molecules).
  std::vector<double> byThird, constantByThird;
};

IntervalCoverage intervalCoverage(const std::vector<PredictionRow>& rows);

// The lines the text report prints ("" when there are no intervals);
// `nominal` is the coverage the intervals were made for.
std::string intervalCoverageText(const IntervalCoverage& c, double nominal);

}  // namespace tarnel
