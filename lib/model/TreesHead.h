#pragma once
// The boosted-trees head of a model directory (option treesHead): trees over
// RDKit's 2D descriptors and Morgan count fingerprints of each molecule's
// SMILES, trained on the model's training molecules with early stopping on its
// validation molecules. The trees' prediction is averaged with each seed
// network's, or (treesAlone) replaces it. Explanations stay those of the
// network part.

#include <memory>
#include <string>
#include <vector>

namespace tarnel {

inline const char* kTreesFileName = "trees.json";
constexpr int kTreeMorganSlots = 1024;

// Features per molecule: the descriptors, then the hashed Morgan counts.
int treeFeatureCount();
// One row of treeFeatureCount() values per SMILES; a SMILES RDKit cannot read
// gives a row of NaN (missing to the trees); RDKit's messages are dropped.
// `read`, when given, gets 1 per SMILES RDKit read, else 0.
std::vector<float> treeFeatures(const std::vector<std::string>& smiles, std::vector<char>* read = nullptr);

class BoostedTrees;

class TreesHead {
 public:
  TreesHead();
  ~TreesHead();
  TreesHead(TreesHead&&) noexcept;
  TreesHead& operator=(TreesHead&&) noexcept;

  // Throws Fatal when XGBoost fails.
  static TreesHead train(const std::vector<std::string>& trainSmiles, const std::vector<double>& trainTargets,
                         const std::vector<std::string>& validationSmiles,
                         const std::vector<double>& validationTargets, int seed);
  static TreesHead load(const std::string& json, const std::string& path);
  std::string save() const;
  // One prediction per row of treeFeatures().
  std::vector<double> predict(const std::vector<float>& features) const;
  int rounds() const;

 private:
  std::unique_ptr<BoostedTrees> trees_;
};

// A seed network's prediction with the head: the mean of the two, or the trees' alone.
inline double withTrees(bool alone, double network, double trees) { return alone ? trees : 0.5 * (network + trees); }

}  // namespace tarnel
