#include "CalibratedProbabilities.h"

#include <cmath>
#include <sstream>

#include "General.h"

namespace tarnel {

std::vector<PlattScaling> fitProbabilityCalibration(const std::vector<double>& labels,
                                                    const std::vector<std::vector<double>>& perSeed, int K) {
  std::vector<PlattScaling> scalings;
  const std::size_t targets = static_cast<std::size_t>(K);
  for (std::size_t t = 0; t < targets; ++t) {
    // Every seed model's probability is a point: the scaling is applied to each.
    std::vector<double> y, p;
    int ones = 0, zeros = 0;
    for (std::size_t i = 0; i < perSeed.size(); ++i) {
      const double label = labels[i * targets + t];
      if (std::isnan(label) || perSeed[i].empty()) continue;
      (label == 1.0 ? ones : zeros) += 1;
      for (std::size_t s = 0; s * targets < perSeed[i].size(); ++s) {
        y.push_back(label);
        p.push_back(perSeed[i][s * targets + t]);
      }
    }
    const bool enough = ones >= kCalibrationMinimumPerClass && zeros >= kCalibrationMinimumPerClass;
    scalings.push_back(enough ? PlattScaling::fit(y, p) : PlattScaling());
  }
  return scalings;
}

std::string probabilitiesText(const std::vector<PlattScaling>& scalings) {
  std::string text = "platt 1\n";
  for (std::size_t t = 0; t < scalings.size(); ++t)
    text += "target " + std::to_string(t) + ' ' + shortestDecimal(scalings[t].a) + ' ' + shortestDecimal(scalings[t].b) + '\n';
  return text;
}

std::vector<PlattScaling> parseProbabilities(const std::string& text, const std::string& source, int targets) {
  std::istringstream in(text);
  std::string line;
  if (!std::getline(in, line) || line != "platt 1") fatal(source + ": line 1: expected \"platt 1\"\n");
  std::vector<PlattScaling> scalings;
  for (int number = 2; std::getline(in, line); ++number) {
    std::istringstream words(line);
    std::string key, index, a, b, rest;
    PlattScaling s;
    int t = -1;
    if (!(words >> key >> index >> a >> b) || (words >> rest) || key != "target" || !parseWholeInt(index, t) ||
        t != static_cast<int>(scalings.size()) || !parseWholeReal(a, s.a) || !parseWholeReal(b, s.b))
      fatal(source + ": line " + std::to_string(number) + ": expected \"target " + std::to_string(scalings.size()) +
            " A B\" with finite numbers A and B\n");
    scalings.push_back(s);
  }
  if (static_cast<int>(scalings.size()) != targets)
    fatal(source + ": " + std::to_string(scalings.size()) + " targets calibrated, the model has " +
          std::to_string(targets) + "\n");
  return scalings;
}

}  // namespace tarnel
