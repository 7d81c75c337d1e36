#pragma once
// The numbers of a report: errors per fold x model, per fold for the
// ensemble (the mean prediction over models), and pooled over all folds.

#include <string>
#include <vector>

#include "Experiment.h"
#include "Metrics.h"
#include "Results.h"

namespace tarnel {

struct PredictionRow {
  int index, fold;
  double measured, predicted, spread;  // predicted: mean over models; spread: their sample sd (NaN for one model)
  std::string label, smiles;           // of the data set's molecule, when known
};

struct Summary {
  std::vector<std::vector<ErrorStats>> perRun;  // [fold][model]
  std::vector<ErrorStats> foldEnsemble;         // [fold]
  std::vector<ErrorStats> pooledModel;          // [model], all folds' test molecules
  ErrorStats pooledEnsemble;
  std::vector<PredictionRow> rows;              // by molecule index
};

Summary summarize(const std::vector<FoldResults>& folds);

// The table printed by `report` (and kept in summary.txt).
std::string summaryTable(const Experiment& e, const Summary& s);
// scope,model,n,rmse,aae,r2 with scope foldF or pooled, model M or ensemble.
std::string metricsCsv(const Summary& s);
// index,fold,measured,predicted,spread,label,smiles (spread empty with one model; label and
// smiles empty when not known)
std::string predictionsCsv(const Summary& s);

}  // namespace tarnel
