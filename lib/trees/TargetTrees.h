#pragma once
// Boosted trees for several measured targets of the same molecules: one
// booster per target, each trained on the rows whose label for that target is
// present and stopped early on the validation rows labelled for it (so a gap
// in one assay costs the others nothing).

#include <string>
#include <vector>

#include "BoostedTrees.h"

namespace tarnel {

// Rows of `cols` feature values and `targets` labels (NaN: not measured), row after row.
struct TargetTable {
  int rows = 0, cols = 0, targets = 1;
  std::vector<float> values, labels;

  // The table with target k's labels alone.
  FeatureTable target(int k) const;
};

class TargetTrees {
public:
  // Throws std::runtime_error when a target has no labelled training row or XGBoost fails.
  static TargetTrees train(const TargetTable& train, const TargetTable& validation, const TreeSettings& settings);
  // rows * targets() predictions, row after row (see BoostedTrees::predict for `margin`).
  std::vector<double> predict(const float* values, int rows, int cols, bool margin = false) const;

  int targets() const { return static_cast<int>(trees_.size()); }
  const BoostedTrees& target(int k) const { return trees_[static_cast<std::size_t>(k)]; }
  // One XGBoost JSON model per target, and back.
  std::vector<std::string> save() const;
  static TargetTrees load(const std::vector<std::string>& models);

private:
  std::vector<BoostedTrees> trees_;
};

}  // namespace tarnel
