#pragma once
// How the test error grows as molecules look less like their fold's training
// molecules: per bin of the largest Tanimoto similarity to them, the number
// of test molecules, the ensemble's RMSE, the share inside their prediction
// intervals and the number out of the model's domain.

#include <string>
#include <vector>

#include "Summary.h"

namespace tarnel {

struct SimilarityBin {
  double low = 0, high = 0;  // [low, high), the last bin closed
  int n = 0, outOfDomain = 0;
  double rmse = 0, coverage = 0;  // NaN without molecules (coverage: without intervals)
};

// The bins' edges: bin b is [similarityBinEdge(b), similarityBinEdge(b + 1)).
constexpr int kSimilarityBins = 8;
double similarityBinEdge(int b);
int similarityBinOf(double similarity);

// Empty when no row has a similarity.
std::vector<SimilarityBin> similarityBins(const std::vector<PredictionRow>& rows);

// The table the text report prints ("" for no bins).
std::string similarityBinsText(const std::vector<SimilarityBin>& bins);
// bin_low,bin_high,n,rmse,coverage,out_of_domain
std::string similarityBinsCsv(const std::vector<SimilarityBin>& bins);

}  // namespace tarnel
