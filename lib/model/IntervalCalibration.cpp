#include "IntervalCalibration.h"

#include <cmath>
#include <limits>
#include <sstream>

#include "General.h"
#include "ModelManifest.h"

namespace tarnel {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// A NaN passed on would make the half width NaN as well; 0 leaves just the floor to scale the
// scores.
double difficultyOf(double spread) { return std::isnan(spread) ? 0.0 : spread; }

void appendScores(std::string& text, const char* key, const ConformalInterval& c) {
  text += key;
  text += ' ' + shortestDecimal(c.floor()) + ' ' + std::to_string(c.scores().size());
  for (double s : c.scores()) text += ' ' + shortestDecimal(s);
  text += '\n';
}

// Takes the next line of the stream, so calls must follow the order in which appendScores wrote
// the lines. bad throws, which is why each check may rely on the ones before it.
ConformalInterval readScores(std::istringstream& in, const char* key, const std::string& source) {
  std::string line;
  if (!std::getline(in, line)) fatal(source + ": no line \"" + key + "\"\n");
  const std::vector<std::string> words = [&] {
    std::vector<std::string> w;
    std::istringstream s(line);
    for (std::string word; s >> word;) w.push_back(word);
    return w;
  }();
  const auto bad = [&](const std::string& what) {
    fatal(source + ": line \"" + line.substr(0, 40) + "\": " + what + "\n");
  };
  if (words.size() < 3 || words[0] != key) bad(std::string("expected ") + key + " FLOOR N SCORES...");
  double floor = 0;
  int n = 0;
  if (!parseWholeReal(words[1], floor) || !(floor > 0) || !std::isfinite(floor)) bad("the floor must be a positive number");
  // The key, floor and count are three words: "constant 0.1 2 0.5 0.7" has five, and 2 + 3 = 5
  // passes.
  if (!parseWholeInt(words[2], n) || n < 0 || static_cast<std::size_t>(n) + 3 != words.size())
    bad("the count must be the number of scores that follow");
  std::vector<double> scores(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) {
    double& s = scores[static_cast<std::size_t>(i)];
    if (!parseWholeReal(words[static_cast<std::size_t>(i) + 3], s) || !std::isfinite(s) || s < 0)
      bad("score " + std::to_string(i) + " is not a finite number >= 0");
    // Equal neighbours pass, since molecules can share a score.
    if (i > 0 && s < scores[static_cast<std::size_t>(i) - 1]) bad("the scores must be ascending");
  }
  return ConformalInterval(std::move(scores), floor);
}

}  // namespace

IntervalCalibration calibrateIntervals(const std::vector<double>& measured, const std::vector<double>& predicted,
                                       const std::vector<double>& spread) {
  // With every difficulty 0 the width cannot vary between molecules; constantInterval passes the
  // same 0.0 when it asks for a half width.
  std::vector<double> difficulty, none(measured.size(), 0.0);
  for (double s : spread) difficulty.push_back(difficultyOf(s));
  IntervalCalibration c;
  c.normalised = ConformalInterval::fit(measured, predicted, difficulty);
  c.constant = ConformalInterval::fit(measured, predicted, none);
  return c;
}

std::string intervalsText(const IntervalCalibration& c) {
  std::string text = "conformal 1\n";
  appendScores(text, "normalised", c.normalised);
  appendScores(text, "constant", c.constant);
  return text;
}

IntervalCalibration parseIntervals(const std::string& text, const std::string& source) {
  std::istringstream in(text);
  std::string line;
  if (!std::getline(in, line) || line != "conformal 1")
    fatal(source + ": expected \"conformal 1\" on its first line, found \"" + line.substr(0, 40) + "\"\n");
  IntervalCalibration c;
  c.normalised = readScores(in, "normalised", source);
  c.constant = readScores(in, "constant", source);
  // Both were fitted on the same molecules, so differing counts mean the text is damaged.
  if (c.normalised.scores().size() != c.constant.scores().size())
    fatal(source + ": the two calibrations have different numbers of molecules\n");
  return c;
}

Interval predictionInterval(const IntervalCalibration& c, double prediction, double spread, double coverage) {
  if (!c.normalised.covers(coverage)) return {kNaN, kNaN};
  const double half = c.normalised.halfWidth(coverage, difficultyOf(spread));
  return {prediction - half, prediction + half};
}

Interval constantInterval(const IntervalCalibration& c, double prediction, double coverage) {
  if (!c.constant.covers(coverage)) return {kNaN, kNaN};
  const double half = c.constant.halfWidth(coverage, 0.0);
  return {prediction - half, prediction + half};
}

bool calibrationCovers(const IntervalCalibration& c, double coverage) { return c.normalised.covers(coverage); }

std::string tooFewForCoverage(const IntervalCalibration& c, double coverage, const std::string& target) {
  if (calibrationCovers(c, coverage)) return "";
  const int n = c.molecules();
  std::string text = "the prediction intervals" + (target.empty() ? std::string() : " of " + target) +
                     " are calibrated on " + std::to_string(n) + " validation molecule" + (n == 1 ? "" : "s") +
                     ", too few for a coverage of " + shortestDecimal(coverage) + " (" +
                     std::to_string(ConformalInterval::scoresNeeded(coverage)) + " needed";
  // n scores promise coverages up to n / (n + 1); three decimals, rounded down, stay within it.
  if (n > 0) text += "; --coverage " + shortestDecimal(std::floor(1000.0 * n / (n + 1)) / 1000) + " at most";
  return text + ")";
}

std::string intervalsFileName(int target) {
  return target == 0 ? std::string(kIntervalsName) : std::string(kIntervalsName) + "." + std::to_string(target);
}

bool manifestHasIntervals(const Manifest& m) {
  for (const auto& file : m.files)
    if (file.first == kIntervalsName) return true;
  return false;
}

std::string coverageProblem(double coverage, const std::string& what) {
  // Written so that NaN, which fails both comparisons, is refused too.
  if (coverage > 0 && coverage < 1) return "";
  return what + " must be a share between 0 and 1 (0.9 for 90 % intervals), not " + shortestDecimal(coverage);
}

void checkCoverage(double coverage, const std::string& what) {
  const std::string problem = coverageProblem(coverage, what);
  if (!problem.empty()) fatal(problem + "\n");
}

}  // namespace tarnel
