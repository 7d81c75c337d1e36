#pragma once
// How well the spread over a fold's models tells the size of the test error:
// the share of test molecules whose |error| is within one spread and within
// two, and the Pearson correlation of |error| and spread. (For normally
// distributed errors of the spread's size the shares would be 0.68 and 0.95.)

#include <string>
#include <vector>

#include "Summary.h"

namespace tarnel {

struct SpreadCalibration {
  int n = 0;                        // molecules with a finite spread and error
  double withinOne = 0, withinTwo = 0;  // shares, NaN without molecules
  double correlation = 0;           // NaN when either side is constant
};

// NaN figures (n = 0) when the folds have fewer than two models: there is no spread.
SpreadCalibration spreadCalibration(const std::vector<PredictionRow>& rows, int models);

// The lines the text report prints.
std::string spreadCalibrationText(const SpreadCalibration& c, int models);

}  // namespace tarnel
