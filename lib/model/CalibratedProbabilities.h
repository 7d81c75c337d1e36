#pragma once
// Calibrated probabilities of a classification model directory. After its
// seed models are trained, the validation molecules (they chose the kept
// epochs but trained no weight) are predicted, and each target's Platt
// scaling is fitted on every seed model's probability of its labelled ones;
// prediction then maps each seed model's probability through it before the
// mean and spread over the seed models. The file "probabilities" holds one
// scaling per target and is listed in the manifest with its checksum; a
// model directory without it predicts its probabilities as they are.

#include <string>
#include <vector>

#include "ProbabilityCalibration.h"

namespace tarnel {

inline const char* kProbabilitiesName = "probabilities";

// The fewest validation molecules of each class a target's scaling is fitted
// on; with fewer it stays the identity (two numbers from a handful of
// positives would move every probability on chance).
constexpr int kCalibrationMinimumPerClass = 10;

// Target t's scaling at [t]: fitted from labels[i * K + t] (NaN: missing) and
// each seed model's probability perSeed[i][s * K + t] of molecule i.
std::vector<PlattScaling> fitProbabilityCalibration(const std::vector<double>& labels,
                                                    const std::vector<std::vector<double>>& perSeed, int K);

// The file's text, and back; parsing throws Fatal naming `source` for anything
// malformed (finite numbers, one line per target, `targets` of them).
std::string probabilitiesText(const std::vector<PlattScaling>& scalings);
std::vector<PlattScaling> parseProbabilities(const std::string& text, const std::string& source, int targets);

}  // namespace tarnel
