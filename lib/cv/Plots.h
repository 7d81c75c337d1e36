#pragma once
// The report's two pictures, drawn by gnuplot (an external program): the
// parity plot and the learning curves, as PNG files.

#include <string>
#include <vector>

#include "Summary.h"

namespace tarnel {

struct PlotRequest {
  std::string outDir;      // absolute directory of the report: a file name gnuplot is given must not
                           // start with '<' or '|', which would make it run a command
  std::string label;       // the measured quantity, for the axes
  std::string experiment;  // e.g. "test/T: 10 folds x 5 models"
  std::string curveLabel;  // the learning curves' measure; "" = "RMSE (label)"
};

// Writes parity.gp (reading predictions.csv, which must exist in outDir) and
// runs gnuplot; returns the PNG's path. Throws tarnel::Error if gnuplot fails.
std::string drawParityPlot(const PlotRequest& request, const Summary& s);

// Writes learning_curves.dat (per epoch: mean, min and max training and
// validation RMSE over all runs) and learning_curves.gp, and runs gnuplot.
std::string drawLearningCurves(const PlotRequest& request, const std::vector<std::vector<double>>& training,
                               const std::vector<std::vector<double>>& validation);

// Writes error_by_similarity.gp (reading error_by_similarity.csv, which must
// exist in outDir) and runs gnuplot: the RMSE per similarity bin, and the
// number of molecules in each.
std::string drawErrorBySimilarity(const PlotRequest& request);

// Writes reliability_<n>.gp (reading reliability.csv, which must exist in
// outDir) and runs gnuplot: target `target`'s observed rate of class 1
// against the mean predicted probability per bin, before and (where the
// table has it) after recalibration, the diagonal, and the molecules per bin.
// `n` numbers the file (the target's position), so that any name is safe.
std::string drawReliability(const PlotRequest& request, const std::string& target, int n, bool calibrated);

// Writes score_by_similarity.gp (reading score_by_similarity.csv, which must
// exist in outDir) and runs gnuplot: each target's score per similarity bin,
// RMSE and AUROC on their own axes.
std::string drawScoreBySimilarity(const PlotRequest& request, const std::vector<std::string>& regression,
                                  const std::vector<std::string>& classification);

}  // namespace tarnel
