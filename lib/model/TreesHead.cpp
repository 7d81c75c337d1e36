#include "TreesHead.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <utility>

#include <GraphMol/ROMol.h>
#include <GraphMol/SmilesParse/SmilesParse.h>

#include "General.h"
#include "MoleculeFeatures.h"
#include "RdkitLog.h"
#include "TargetTrees.h"

namespace tarnel {

namespace {

TargetTable table(std::vector<float> rows, int columns, const std::vector<double>& targets, int k) {
  TargetTable t;
  t.rows = static_cast<int>(rows.size() / static_cast<std::size_t>(columns));
  t.cols = columns;
  t.targets = k;
  t.values = std::move(rows);
  for (double y : targets) t.labels.push_back(static_cast<float>(y));
  return t;
}

}  // namespace

std::vector<std::string> treesFileNames(int targets) {
  if (targets == 1) return {kTreesFileName};
  std::vector<std::string> names;
  for (int k = 1; k <= targets; ++k) names.push_back("trees-" + std::to_string(k) + ".json");
  return names;
}

int treeFeatureCount(bool wider) {
  return static_cast<int>(descriptorNames().size() + (wider ? extraDescriptorNames().size() : 0)) + kTreeMorganSlots;
}

std::vector<float> treeFeatures(const std::vector<std::string>& smiles, bool wider, std::vector<char>* read,
                                std::vector<double>* descriptorValues) {
  const std::size_t width = static_cast<std::size_t>(treeFeatureCount(wider));
  const std::size_t nDescriptors = width - kTreeMorganSlots, nPlain = descriptorNames().size();
  std::vector<float> values(smiles.size() * width, std::numeric_limits<float>::quiet_NaN());
  std::vector<double> row(width);
  if (read != nullptr) read->assign(smiles.size(), 0);
  if (descriptorValues != nullptr) descriptorValues->assign(smiles.size() * nPlain, std::numeric_limits<double>::quiet_NaN());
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
    if (descriptorValues != nullptr) std::copy(row.begin(), row.begin() + static_cast<std::ptrdiff_t>(nPlain), descriptorValues->begin() + static_cast<std::ptrdiff_t>(i * nPlain));
    if (wider) extraDescriptors(*mol, row.data() + nPlain);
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
                           const std::vector<double>& validationTargets, const Task& task) {
  if (task.learned != 0) fatal("the trees head: learned columns need rows made by the caller\n");
  return trainOnRows(treeFeatures(trainSmiles, task.wider), trainTargets, treeFeatures(validationSmiles, task.wider),
                     validationTargets, task);
}

TreesHead TreesHead::trainOnRows(const std::vector<float>& trainRows, const std::vector<double>& trainTargets,
                                 const std::vector<float>& validationRows,
                                 const std::vector<double>& validationTargets, const Task& task) {
  TreeSettings settings;
  settings.seed = task.seed;
  settings.classification = task.classification;
  settings.refit = task.refit;
  TreesHead head;
  head.wider_ = task.wider;
  head.learned_ = task.learned;
  const int columns = head.columns();
  try {
    head.trees_ = std::make_unique<TargetTrees>(
        TargetTrees::train(table(trainRows, columns, trainTargets, task.targets),
                           table(validationRows, columns, validationTargets, task.targets), settings));
  } catch (const std::runtime_error& e) {
    fatal(std::string("training the trees head failed: ") + e.what() + "\n");
  }
  return head;
}

TreesHead TreesHead::load(const std::vector<std::string>& models, const std::string& path, bool wider, int learned) {
  TreesHead head;
  head.wider_ = wider;
  head.learned_ = learned;
  std::vector<int> features;
  try {
    head.trees_ = std::make_unique<TargetTrees>(TargetTrees::load(models));
    for (int k = 0; k < head.targets(); ++k) features.push_back(head.trees_->target(k).features());
  } catch (const std::runtime_error& e) {
    fatal(path + ": not a trees head (" + e.what() + ")\n");
  }
  // Trees over other columns would fail (or be wrong) only at prediction.
  for (int n : features)
    if (n != head.columns())
      fatal(path + ": trees over " + std::to_string(n) + " features, but the model's take " +
            std::to_string(head.columns()) + "\n");
  return head;
}

std::vector<std::string> TreesHead::saveAll() const { return trees_->save(); }

std::vector<double> TreesHead::predict(const std::vector<float>& rows) const {
  const int cols = columns();
  return trees_->predict(rows.data(), static_cast<int>(rows.size() / static_cast<std::size_t>(cols)), cols);
}

void appendColumns(const std::vector<float>& base, int columns, const double* extra, int extraColumns,
                   std::vector<float>& rows) {
  const std::size_t n = base.size() / static_cast<std::size_t>(columns), width = static_cast<std::size_t>(columns);
  const std::size_t more = static_cast<std::size_t>(extraColumns);
  rows.resize(n * (width + more));
  for (std::size_t r = 0; r < n; ++r) {
    std::copy(base.begin() + static_cast<long>(r * width), base.begin() + static_cast<long>((r + 1) * width),
              rows.begin() + static_cast<long>(r * (width + more)));
    for (std::size_t c = 0; c < more; ++c) rows[r * (width + more) + width + c] = static_cast<float>(extra[r * more + c]);
  }
}

int TreesHead::targets() const { return trees_->targets(); }

int TreesHead::rounds() const { return trees_->target(0).rounds(); }

}  // namespace tarnel
