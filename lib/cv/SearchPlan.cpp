/*
 * Lays out the inner folds of a search and parses the list of outer folds to search on. For each
 * chosen outer fold it merges the training and validation lists, lets planFolds split the
 * positions 0 to n - 1 of that merged list, and translates the positions back into molecules of
 * the data set. The outer test list is not read.
 */
#include "SearchPlan.h"

#include <algorithm>
#include <sstream>

#include "Error.h"
#include "ListFile.h"
#include "NumberText.h"
#include "SplitMix64.h"

namespace tarnel {

std::vector<InnerFold> planInnerFolds(const Experiment& outer, const SearchSettings& settings) {
  std::vector<InnerFold> plan;
  for (const int o : settings.outerFolds) {
    std::vector<int> development = readListFile(outer.at(outer.foldDir(o) + "/train"), outer.molecules);
    const std::vector<int> validation = readListFile(outer.at(outer.foldDir(o) + "/validation"), outer.molecules);
    development.insert(development.end(), validation.begin(), validation.end());
    // Sorting makes the split depend on which molecules are in the set, not on which of the two
    // lists held them.
    std::sort(development.begin(), development.end());
    // The + 1 keeps outer fold 0 from multiplying the constant by zero, which would leave the bare
    // outer seed.
    SplitMix64 mix(outer.seed ^ (0x9e6c63d0676a9a99ULL * static_cast<std::uint64_t>(o + 1)));
    const std::vector<FoldLists> inner =
        planFolds(static_cast<int>(development.size()), settings.innerFolds, outer.validationShare, mix.next());
    // Positions map to molecules through the sorted development list, so lists stay ascending.
    const auto molecules = [&development](const std::vector<int>& positions) {
      std::vector<int> out;
      out.reserve(positions.size());
      for (const int p : positions) out.push_back(development[static_cast<std::size_t>(p)]);
      return out;
    };
    for (int i = 0; i < settings.innerRuns; ++i) {
      const FoldLists& l = inner[static_cast<std::size_t>(i)];
      plan.push_back({o, i, {molecules(l.train), molecules(l.validation), molecules(l.test)}});
    }
  }
  return plan;
}

// The order given is kept, so "2,0" plans outer fold 2 first.
std::vector<int> parseFoldList(const std::string& text, int folds) {
  std::vector<int> list;
  if (text == "all") {
    for (int f = 0; f < folds; ++f) list.push_back(f);
    return list;
  }
  std::istringstream parts(text);
  std::string part;
  while (std::getline(parts, part, ',')) {
    const long long f = parseInteger(part, "option --outer");
    if (f < 0 || f >= folds)
      throw tarnel::Error("option --outer: fold " + part + " is not a fold of the experiment (0 to " +
                    std::to_string(folds - 1) + ")");
    if (std::find(list.begin(), list.end(), static_cast<int>(f)) != list.end())
      throw tarnel::Error("option --outer: fold " + part + " is given twice");
    list.push_back(static_cast<int>(f));
  }
  // An empty text yields no parts at all, so it is caught here and not in the loop.
  if (list.empty()) throw tarnel::Error("option --outer: no folds given");
  return list;
}

}  // namespace tarnel
