#include "TargetTrees.h"

#include <stdexcept>

namespace tarnel {

FeatureTable TargetTable::target(int k) const {
  if (k < 0 || k >= targets) throw std::runtime_error("boosted trees: no target " + std::to_string(k));
  FeatureTable t;
  t.rows = rows;
  t.cols = cols;
  t.values = values;
  t.labels.reserve(static_cast<std::size_t>(rows));
  for (int r = 0; r < rows; ++r) t.labels.push_back(labels[static_cast<std::size_t>(r) * targets + k]);
  return t;
}

TargetTrees TargetTrees::train(const TargetTable& train, const TargetTable& validation, const TreeSettings& settings) {
  if (validation.rows > 0 && (validation.cols != train.cols || validation.targets != train.targets))
    throw std::runtime_error("boosted trees: the validation rows have another shape than the training rows");
  TargetTrees out;
  for (int k = 0; k < train.targets; ++k) {
    FeatureTable v;
    v.cols = train.cols;
    if (validation.rows > 0) v = validation.target(k);
    try {
      out.trees_.push_back(BoostedTrees::train(train.target(k), v, settings));
    } catch (const std::runtime_error& e) {
      throw std::runtime_error("target " + std::to_string(k + 1) + ": " + e.what());
    }
  }
  return out;
}

std::vector<double> TargetTrees::predict(const float* values, int rows, int cols, bool margin) const {
  const std::size_t k = trees_.size();
  std::vector<double> out(static_cast<std::size_t>(rows) * k);
  for (std::size_t t = 0; t < k; ++t) {
    const std::vector<double> p = trees_[t].predict(values, rows, cols, margin);
    for (int r = 0; r < rows; ++r) out[static_cast<std::size_t>(r) * k + t] = p[static_cast<std::size_t>(r)];
  }
  return out;
}

std::vector<std::string> TargetTrees::save() const {
  std::vector<std::string> models;
  for (const BoostedTrees& t : trees_) models.push_back(t.save());
  return models;
}

TargetTrees TargetTrees::load(const std::vector<std::string>& models) {
  TargetTrees out;
  for (const std::string& m : models) out.trees_.push_back(BoostedTrees::load(m));
  return out;
}

}  // namespace tarnel
