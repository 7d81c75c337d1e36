#pragma once
// The prediction program's optional CSV output (-o FILE): one row per molecule
// with its position in the data set, its label, the ensemble prediction and the
// spread of the kept models' own predictions.

#include <string>
#include <vector>

class Molecule;

// The value of "-o", or an empty string when it is not given; a trailing "-o"
// with no value is a usage error.
std::string parseOutputTable(int argc, char** argv);

// Writes the table through a temporary file renamed into place. A spread that
// is not a number (a single kept model) leaves its field empty. With several
// targets (names, one per target) predictions and spread hold one row of
// values per molecule and the columns are prediction_<name>, spread_<name>
// for each target; with one target (names empty) prediction, spread.
void writePredictionTable(const std::string& path, const std::vector<Molecule*>& molecules,
                          const std::vector<double>& predictions, const std::vector<double>& spread,
                          const std::vector<std::string>& names = {});
