#include "TreesHead.h"

#include <cmath>
#include <limits>
#include <stdexcept>

#include <GraphMol/ROMol.h>
#include <GraphMol/SmilesParse/SmilesParse.h>

#include "BoostedTrees.h"
#include "General.h"
#include "MoleculeFeatures.h"
#include "RdkitLog.h"

namespace tarnel {

namespace {

FeatureTable table(const std::vector<std::string>& smiles, const std::vector<double>& targets) {
  FeatureTable t;
  t.rows = static_cast<int>(smiles.size());
  t.cols = treeFeatureCount();
  t.values = treeFeatures(smiles);
  for (double y : targets) t.labels.push_back(static_cast<float>(y));
  return t;
}

}  // namespace

int treeFeatureCount() { return static_cast<int>(descriptorNames().size()) + kTreeMorganSlots; }

std::vector<float> treeFeatures(const std::vector<std::string>& smiles, std::vector<char>* read) {
  const std::size_t width = static_cast<std::size_t>(treeFeatureCount());
  const std::size_t nDescriptors = descriptorNames().size();
  std::vector<float> values(smiles.size() * width, std::numeric_limits<float>::quiet_NaN());
  std::vector<double> row(width);
  if (read != nullptr) read->assign(smiles.size(), 0);
  const RdkitLogPause quiet;  // a SMILES that does not read is NaN here, not a message
  for (std::size_t i = 0; i < smiles.size(); ++i) {
    std::unique_ptr<RDKit::RWMol> mol;
    try {
      if (!smiles[i].empty()) mol.reset(RDKit::SmilesToMol(smiles[i]));
    } catch (const std::exception&) {
      mol.reset();
    }
    if (!mol) continue;
    if (read != nullptr) (*read)[i] = 1;
    descriptors(*mol, row.data());
    morganCounts(*mol, row.data() + nDescriptors, kTreeMorganSlots);
    for (std::size_t c = 0; c < width; ++c)
      values[i * width + c] = std::isfinite(row[c]) ? static_cast<float>(row[c]) : std::numeric_limits<float>::quiet_NaN();
  }
  return values;
}

TreesHead::TreesHead() = default;
TreesHead::~TreesHead() = default;
TreesHead::TreesHead(TreesHead&&) noexcept = default;
TreesHead& TreesHead::operator=(TreesHead&&) noexcept = default;

TreesHead TreesHead::train(const std::vector<std::string>& trainSmiles, const std::vector<double>& trainTargets,
                           const std::vector<std::string>& validationSmiles,
                           const std::vector<double>& validationTargets, int seed) {
  TreeSettings settings;
  settings.seed = seed;
  TreesHead head;
  try {
    head.trees_ = std::make_unique<BoostedTrees>(BoostedTrees::train(
        table(trainSmiles, trainTargets), table(validationSmiles, validationTargets), settings));
  } catch (const std::runtime_error& e) {
    fatal(std::string("training the trees head failed: ") + e.what() + "\n");
  }
  return head;
}

TreesHead TreesHead::load(const std::string& json, const std::string& path) {
  TreesHead head;
  try {
    head.trees_ = std::make_unique<BoostedTrees>(BoostedTrees::load(json));
  } catch (const std::runtime_error& e) {
    fatal(path + ": not a trees head (" + e.what() + ")\n");
  }
  return head;
}

std::string TreesHead::save() const { return trees_->save(); }

std::vector<double> TreesHead::predict(const std::vector<float>& features) const {
  const int cols = treeFeatureCount();
  return trees_->predict(features.data(), static_cast<int>(features.size() / static_cast<std::size_t>(cols)), cols);
}

int TreesHead::rounds() const { return trees_->rounds(); }

}  // namespace tarnel
