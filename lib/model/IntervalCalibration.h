#pragma once
// Prediction intervals of a model directory. After its seed models are
// trained, the validation molecules (they chose the kept epochs but trained no
// weight) are predicted, and their errors calibrate two conformal intervals:
// one normalised by the seeds' spread (wider where the seeds disagree), the
// one predictions get, and one of constant width, kept for comparison. Both
// live in the model directory's file "intervals", listed in the manifest with
// its checksum; a model directory without it has no intervals.

#include <string>
#include <vector>

#include "ConformalInterval.h"

namespace tarnel {

inline const char* kIntervalsName = "intervals";
// The file of target k's calibration: kIntervalsName for the first target (as
// a model of one target has it), "intervals.<k>" for the others.
std::string intervalsFileName(int target);
constexpr double kDefaultCoverage = 0.9;

struct IntervalCalibration {
  ConformalInterval normalised;  // scores |error| / (spread + floor)
  ConformalInterval constant;    // scores |error|
  int molecules() const { return static_cast<int>(normalised.scores().size()); }
};

// From each calibration molecule's measured value, mean prediction and spread
// (NaN spreads, of a single seed model, count as 0: the interval is then of
// constant width).
IntervalCalibration calibrateIntervals(const std::vector<double>& measured, const std::vector<double>& predicted,
                                       const std::vector<double>& spread);

// The file's text, and back; parsing throws Fatal naming `source` for anything
// malformed (scores must be finite, non-negative and ascending).
std::string intervalsText(const IntervalCalibration& c);
IntervalCalibration parseIntervals(const std::string& text, const std::string& source);

struct Interval {
  // Both NaN when the calibration has too few molecules for the coverage:
  // such an interval would be the whole line, which says nothing.
  double lower = 0, upper = 0;
};
// The interval predictions get (normalised by the spread) and the constant-width one.
Interval predictionInterval(const IntervalCalibration& c, double prediction, double spread, double coverage);
Interval constantInterval(const IntervalCalibration& c, double prediction, double coverage);

// Whether the calibration gives intervals of `coverage`; and, when it does
// not, a sentence saying why and what would ("the prediction intervals are
// calibrated on 6 validation molecules, too few for a coverage of 0.9 (9
// needed; --coverage 0.857 at most)"). `target` names the target for
// models of several ("" for one).
bool calibrationCovers(const IntervalCalibration& c, double coverage);
std::string tooFewForCoverage(const IntervalCalibration& c, double coverage, const std::string& target);

struct Manifest;
// Whether the manifest lists an "intervals" file.
bool manifestHasIntervals(const Manifest& m);

// What is wrong with a coverage ("" unless 0 < coverage < 1), with `what`
// naming the setting; checkCoverage throws it as Fatal.
std::string coverageProblem(double coverage, const std::string& what);
void checkCoverage(double coverage, const std::string& what);

}  // namespace tarnel
