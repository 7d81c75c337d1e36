// Interval coverage by spread third and the error by similarity bin, on rows
// whose answers can be counted by hand.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "IntervalCoverage.h"
#include "SimilarityBins.h"

using namespace tarnel;

namespace {

// Measured 0, predicted `error`; the normalised interval +-halfWidth, the constant one +-1.
PredictionRow row(int index, double error, double spread, double halfWidth, double similarity = std::nan(""),
                  int out = -1) {
  PredictionRow r{index, 0, 0.0, error, spread, "", ""};
  r.lower = error - halfWidth;
  r.upper = error + halfWidth;
  r.constantLower = error - 1;
  r.constantUpper = error + 1;
  r.similarity = similarity;
  r.outOfDomain = out;
  return r;
}

TEST(IntervalCoverage, SharesWidthsAndThirdsBySpread) {
  // Errors grow with the spread: the constant interval (+-1) misses the
  // high-spread third, the normalised one (+-2 spread) holds all but one.
  const std::vector<PredictionRow> rows = {
      row(0, 0.1, 0.1, 0.2), row(1, 0.2, 0.1, 0.2), row(2, 0.5, 0.5, 1.0),
      row(3, 0.6, 0.5, 1.0), row(4, 2.0, 1.5, 3.0), row(5, 4.0, 1.5, 3.0)};
  const IntervalCoverage c = intervalCoverage(rows);
  EXPECT_EQ(c.n, 6);
  EXPECT_DOUBLE_EQ(c.coverage, 5.0 / 6);
  EXPECT_DOUBLE_EQ(c.meanWidth, (0.4 * 2 + 2.0 * 2 + 6.0 * 2) / 6);
  EXPECT_DOUBLE_EQ(c.constantCoverage, 4.0 / 6);
  EXPECT_DOUBLE_EQ(c.constantMeanWidth, 2.0);
  EXPECT_EQ(c.byThird, (std::vector<double>{1, 1, 0.5}));
  EXPECT_EQ(c.constantByThird, (std::vector<double>{1, 1, 0}));
  EXPECT_NE(intervalCoverageText(c, 0.9).find("coverage 0.833, mean width 2.800"), std::string::npos);

  // Rows without intervals (a model directory without them) report nothing.
  std::vector<PredictionRow> none = {PredictionRow{0, 0, 1.0, 1.0, 0.1, "", ""}};
  EXPECT_EQ(intervalCoverage(none).n, 0);
  EXPECT_EQ(intervalCoverageText(intervalCoverage(none), 0.9), "");
}

TEST(SimilarityBins, ErrorCoverageAndDomainPerBin) {
  const std::vector<PredictionRow> rows = {
      row(0, 3.0, 1, 1.0, 0.1, 1), row(1, 1.0, 1, 2.0, 0.29, 1),  // [0, 0.3): RMSE sqrt(5), one inside
      row(2, 0.5, 1, 1.0, 0.95, 0), row(3, 0.5, 1, 1.0, 1.0, 0),   // [0.9, 1]: the closed last bin
      row(4, 0.1, 1, 1.0)};                                        // no similarity: in no bin
  const std::vector<SimilarityBin> bins = similarityBins(rows);
  ASSERT_EQ(bins.size(), 8u);
  EXPECT_EQ(bins[0].n, 2);
  EXPECT_DOUBLE_EQ(bins[0].rmse, std::sqrt(5.0));
  EXPECT_DOUBLE_EQ(bins[0].coverage, 0.5);
  EXPECT_EQ(bins[0].outOfDomain, 2);
  EXPECT_EQ(bins[7].n, 2);
  EXPECT_EQ(bins[7].outOfDomain, 0);
  EXPECT_TRUE(std::isnan(bins[3].rmse));
  EXPECT_NE(similarityBinsCsv(bins).find("\n0.9,1,2,0.5,1,0\n"), std::string::npos);
  EXPECT_TRUE(similarityBins({row(0, 1, 1, 1)}).empty());
}

}  // namespace
