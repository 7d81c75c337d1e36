#pragma once
// The layout of a search: one experiment whose folds are inner folds drawn
// from the development molecules (training + validation) of chosen outer
// folds, and whose models are the candidates x seeds. The outer folds' test
// molecules never enter it.

#include <string>
#include <vector>

#include "Experiment.h"
#include "FoldPlan.h"

namespace tarnel {

struct SearchSettings {
  std::vector<int> outerFolds;  // outer folds whose development sets are searched on
  int innerFolds = 5;           // each development set is split into this many folds
  int innerRuns = 1;            // ... of which the first innerRuns are trained and scored
  int seeds = 1;                // models per candidate: seeds base .. base + seeds - 1
};

struct InnerFold {
  int outer, inner;
  FoldLists lists;  // molecule positions in the data set
};

// The inner folds, outer fold by outer fold. Reads the outer folds' lists
// from the experiment; the inner split uses its validation share and a seed
// derived from its split seed and the outer fold.
std::vector<InnerFold> planInnerFolds(const Experiment& outer, const SearchSettings& settings);

// "0,2,5" or "all"; throws tarnel::Error for folds outside the experiment.
std::vector<int> parseFoldList(const std::string& text, int folds);

}  // namespace tarnel
