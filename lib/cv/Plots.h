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
};

// Writes parity.gp (reading predictions.csv, which must exist in outDir) and
// runs gnuplot; returns the PNG's path. Throws tarnel::Error if gnuplot fails.
std::string drawParityPlot(const PlotRequest& request, const Summary& s);

// Writes learning_curves.dat (per epoch: mean, min and max training and
// validation RMSE over all runs) and learning_curves.gp, and runs gnuplot.
std::string drawLearningCurves(const PlotRequest& request, const std::vector<std::vector<double>>& training,
                               const std::vector<std::vector<double>>& validation);

}  // namespace tarnel
