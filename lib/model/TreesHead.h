#pragma once
// The boosted-trees head of a model directory (option treesHead): trees over
// RDKit's 2D descriptors and Morgan count fingerprints of each molecule's
// SMILES, trained on the model's training molecules with early stopping on its
// validation molecules, one booster per target on the molecules that target
// is measured for. The trees' prediction (a value, or a probability of class
// 1) is averaged with each seed network's, or (treesAlone) replaces it.
// With treesLearned each seed model has trees of its own, which also read
// its network's learned descriptor after the usual features.
// Explanations stay those of the network part.

#include <memory>
#include <string>
#include <vector>

#include "OptionValues.h"

namespace tarnel {

inline const char* kTreesFileName = "trees.json";
constexpr int kTreeMorganSlots = 1024;

// The head's files: trees.json for one target, trees-1.json ... trees-K.json for K.
std::vector<std::string> treesFileNames(int targets);

// Features per molecule: the descriptors (with `wider`, option treesFeatures
// 1, also the BCUT2D, Gasteiger charge and functional-group descriptors), then
// the hashed Morgan counts.
int treeFeatureCount(bool wider = false);
// One row of treeFeatureCount(wider) values per SMILES; a SMILES RDKit cannot
// read gives a row of NaN (missing to the trees); RDKit's messages are dropped.
// `read`, when given, gets 1 per SMILES RDKit read, else 0; `descriptorValues`,
// when given, the descriptors of each SMILES as doubles (descriptors(), NaN
// rows where unread), so that the descriptor inputs need not read it again.
std::vector<float> treeFeatures(const std::vector<std::string>& smiles, bool wider, std::vector<char>* read = nullptr,
                                std::vector<double>* descriptorValues = nullptr);

// The keys that only mean something with the trees head (treesHead), in the
// order training names them when the head is off.
struct TreesHeadKey {
  int ModelOptions::*member;
  const char* name;
};
inline constexpr TreesHeadKey kTreesHeadKeys[] = {{&ModelOptions::treesAlone, "treesAlone"},
                                                  {&ModelOptions::treesFeatures, "treesFeatures"},
                                                  {&ModelOptions::treesWeighted, "treesWeighted"},
                                                  {&ModelOptions::treesRefit, "treesRefit"},
                                                  {&ModelOptions::treesLearned, "treesLearned"}};

class TargetTrees;

class TreesHead {
 public:
  TreesHead();
  ~TreesHead();
  TreesHead(TreesHead&&) noexcept;
  TreesHead& operator=(TreesHead&&) noexcept;

  struct Task {
    int targets = 1;
    bool classification = false;
    bool wider = false;  // the features of treeFeatures(smiles, true)
    int learned = 0;     // values after those per molecule (a seed network's learned descriptor)
    bool refit = false;  // then trained again on the training and validation rows (TreeSettings::refit)
    int seed = 1;
  };
  // Targets come row after row, task.targets per molecule, NaN where not
  // measured; classification labels are 0 or 1. Throws Fatal when XGBoost fails.
  static TreesHead train(const std::vector<std::string>& trainSmiles, const std::vector<double>& trainTargets,
                         const std::vector<std::string>& validationSmiles,
                         const std::vector<double>& validationTargets, const Task& task);
  // One regression target over the original features.
  static TreesHead train(const std::vector<std::string>& trainSmiles, const std::vector<double>& trainTargets,
                         const std::vector<std::string>& validationSmiles,
                         const std::vector<double>& validationTargets, int seed) {
    Task task;
    task.seed = seed;
    return train(trainSmiles, trainTargets, validationSmiles, validationTargets, task);
  }
  // Over rows of columns() values made by the caller: features() of each
  // molecule, then its task.learned values.
  static TreesHead trainOnRows(const std::vector<float>& trainRows, const std::vector<double>& trainTargets,
                               const std::vector<float>& validationRows, const std::vector<double>& validationTargets,
                               const Task& task);
  // The texts of treesFileNames(K), in order; `path` names them in messages.
  // Throws Fatal when a text is no trees model or one over another number of
  // columns than treeFeatureCount(wider) + learned.
  static TreesHead load(const std::vector<std::string>& models, const std::string& path, bool wider = false,
                        int learned = 0);
  static TreesHead load(const std::string& json, const std::string& path) {
    return load(std::vector<std::string>{json}, path);
  }
  // treeFeatures() of the head's own kind.
  std::vector<float> features(const std::vector<std::string>& smiles, std::vector<char>* read = nullptr,
                              std::vector<double>* descriptorValues = nullptr) const {
    return treeFeatures(smiles, wider_, read, descriptorValues);
  }
  // One text per file of treesFileNames(targets()).
  std::vector<std::string> saveAll() const;
  std::string save() const { return saveAll().front(); }  // one target

  // Values per row: features() and the learned ones.
  int columns() const { return treeFeatureCount(wider_) + learned_; }
  // targets() predictions per row of columns() values, row after row:
  // values, or for classification probabilities of class 1.
  std::vector<double> predict(const std::vector<float>& rows) const;
  int targets() const;
  int rounds() const;  // of the first target's booster
  bool wider() const { return wider_; }

 private:
  std::unique_ptr<TargetTrees> trees_;
  bool wider_ = false;
  int learned_ = 0;
};

// Rows of `columns` values and, after each, its `extraColumns` values from
// `extra` (as doubles, row after row), into `rows` (its storage reused).
void appendColumns(const std::vector<float>& base, int columns, const double* extra, int extraColumns,
                   std::vector<float>& rows);

// A seed network's prediction with the head: the mean of the two, three
// quarters the trees' (treesWeighted), or the trees' alone (treesAlone). A
// classifier's are probabilities.
enum class TreesBlend { mean, weighted, alone };
inline double withTrees(TreesBlend blend, double network, double trees) {
  switch (blend) {
    case TreesBlend::alone: return trees;
    case TreesBlend::weighted: return 0.75 * trees + 0.25 * network;
    default: return 0.5 * (network + trees);
  }
}

}  // namespace tarnel
