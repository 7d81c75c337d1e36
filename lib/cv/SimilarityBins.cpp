#include "SimilarityBins.h"

#include <cmath>
#include <cstdio>
#include <limits>

#include "General.h"
#include "NumberText.h"

namespace tarnel {

namespace {

// Most test molecules of a fold have a close training neighbour; the bins are
// finer where the error changes.
const double kEdges[] = {0.0, 0.3, 0.4, 0.5, 0.6, 0.7, 0.8, 0.9, 1.0};
constexpr int kBins = static_cast<int>(sizeof kEdges / sizeof kEdges[0]) - 1;
static_assert(kBins == kSimilarityBins, "one edge more than bins");

}  // namespace

double similarityBinEdge(int b) { return kEdges[b]; }

int similarityBinOf(double similarity) {
  for (int b = kBins - 1; b > 0; --b)
    if (similarity >= kEdges[b]) return b;
  return 0;
}

std::vector<SimilarityBin> similarityBins(const std::vector<PredictionRow>& rows) {
  std::vector<SimilarityBin> bins(static_cast<std::size_t>(kBins));
  std::vector<double> squares(bins.size(), 0.0), inside(bins.size(), 0.0), withInterval(bins.size(), 0.0);
  bool any = false;
  for (const PredictionRow& r : rows) {
    if (std::isnan(r.similarity)) continue;
    any = true;
    const std::size_t b = static_cast<std::size_t>(similarityBinOf(r.similarity));
    ++bins[b].n;
    bins[b].outOfDomain += r.outOfDomain == 1 ? 1 : 0;
    const double error = r.predicted - r.measured;
    squares[b] += error * error;
    if (!std::isnan(r.lower)) {
      withInterval[b] += 1;
      inside[b] += r.lower <= r.measured && r.measured <= r.upper ? 1 : 0;
    }
  }
  if (!any) return {};
  const double nan = std::numeric_limits<double>::quiet_NaN();
  for (std::size_t b = 0; b < bins.size(); ++b) {
    bins[b].low = kEdges[b];
    bins[b].high = kEdges[b + 1];
    bins[b].rmse = bins[b].n > 0 ? std::sqrt(squares[b] / bins[b].n) : nan;
    bins[b].coverage = withInterval[b] > 0 ? inside[b] / withInterval[b] : nan;
  }
  return bins;
}

std::string similarityBinsText(const std::vector<SimilarityBin>& bins) {
  if (bins.empty()) return "";
  std::string t =
      "\nError by similarity to the fold's training molecules (largest Tanimoto, Morgan radius 2):\n"
      "  similarity      n     RMSE  in interval  out of domain\n";
  char line[160];
  for (const SimilarityBin& b : bins) {
    // The exact comparison with 1.0 works because high is copied from the edge array; it closes
    // the last bracket.
    std::snprintf(line, sizeof line, "  [%.1f, %.1f%s %5d %8s %12s %14d\n", b.low, b.high, b.high == 1.0 ? "]" : ")",
                  b.n, fixedText(b.rmse, 3).c_str(), fixedText(b.coverage, 3).c_str(), b.outOfDomain);
    t += line;
  }
  return t;
}

std::string similarityBinsCsv(const std::vector<SimilarityBin>& bins) {
  std::string t = "bin_low,bin_high,n,rmse,coverage,out_of_domain\n";
  for (const SimilarityBin& b : bins)
    t += shortestDecimal(b.low) + "," + shortestDecimal(b.high) + "," + std::to_string(b.n) + "," +
         (std::isnan(b.rmse) ? "" : shortestDecimal(b.rmse)) + "," +
         (std::isnan(b.coverage) ? "" : shortestDecimal(b.coverage)) + "," + std::to_string(b.outOfDomain) + "\n";
  return t;
}

}  // namespace tarnel
