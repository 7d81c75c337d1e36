#pragma once
// Cross-validation of in-process training: fold F's test molecules are chunk F
// of a seeded permutation (tarnelCV's folds); fold F's model is the model
// directory trainModelDirectory makes from the other molecules in input order
// with the same settings, and it predicts the test chunk. Writes into a new
// experiment directory: data/ (the molecules and NAME.molecules.csv with each
// one's id and SMILES), models/foldF/ (each fold's model directory), test/cv/
// (the fold lists in tarnelCV's layout) and report/.

#include <iosfwd>
#include <string>
#include <vector>

#include "CvReport.h"
#include "ModelManifest.h"
#include "TrainModels.h"

namespace tarnel {

enum class FoldSplit { random, scaffold, column };
// "random", "scaffold" or "column", as the report names the split.
const char* foldSplitName(FoldSplit split);

struct CrossValidationSettings {
  std::string dir;                // the experiment directory to create (absent or empty)
  std::string dataName = "data";  // the data set file's name under data/, without ".dat"
  int folds = 10;
  // How the test folds are chosen: chunks of a seeded permutation; whole
  // Bemis-Murcko scaffolds, largest first into the emptiest fold (needs every
  // SMILES); or the table's own fold numbers in testFold.
  FoldSplit split = FoldSplit::random;
  // With FoldSplit::column: per molecule its test fold 0..folds-1, or -1 for a
  // molecule that is in no test fold (every fold trains on it).
  std::vector<int> testFold;
  ReportRequest report;           // outDir "" = dir/report; the curves are the folds' own
};

struct CrossValidationOutcome {
  int molecules = 0, tested = 0;  // molecules, and test molecules with a prediction
  // Of the seed models' mean prediction, pooled over the tested molecules.
  double mae = 0, rmse = 0;
  // Per test molecule without a prediction: "fold F: molecule I has no prediction (why)".
  std::vector<std::string> leftOut;
};

// Checks every setting, refuses a used directory, and only then creates it,
// trains every fold's seed models on settings.threads threads, predicts each
// fold's test molecules and writes the report (its text to reportText).
// `description` is each fold's manifest description, " (fold F)" appended to
// its command line. Throws Fatal on any failure, and when no test molecule has
// a prediction. With a trees head, report/parts.csv holds each test molecule's
// network and trees predictions beside its measured value.
CrossValidationOutcome crossValidate(const TrainingTable& table, const TrainSettings& settings,
                                     const CrossValidationSettings& cv, const tarnel::Manifest& description,
                                     std::ostream& reportText);

}  // namespace tarnel
