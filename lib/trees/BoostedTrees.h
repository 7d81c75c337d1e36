#pragma once
// Gradient-boosted trees through XGBoost's C library, for models over whole-
// molecule features (RDKit descriptors, fingerprint counts, the network's
// learned descriptor). Trained with early stopping on a validation share;
// one thread per model and a fixed seed, so the same data give the same
// trees byte for byte. Missing feature values are NaN.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tarnel {

struct TreeSettings {
  bool classification = false;  // binary:logistic on 0/1 labels, else a regression
  // A regression's loss, and its validation score: squared error (RMSE),
  // absolute error (MAE) or the pseudo-Huber loss (its own mean).
  enum class Loss { squared, absolute, huber } loss = Loss::squared;
  int maxRounds = 2000;
  int earlyStopping = 100;      // rounds without a better validation loss
  // Train again on the training and validation rows together for the rounds
  // the validation rows chose: every labelled row ends up in the trees.
  bool refit = false;
  double learningRate = 0.05;
  int maxDepth = 6;
  double subsample = 0.8, columnSample = 0.5;
  double minChildWeight = 1.0, lambda = 1.0;
  int seed = 1;
  int threads = 1;              // XGBoost's nthread; more only where nothing else runs
};

// Rows of `cols` floats, row after row.
struct FeatureTable {
  int rows = 0, cols = 0;
  std::vector<float> values;
  std::vector<float> labels;  // one per row; NaN rows are left out of training
};

class BoostedTrees {
public:
  BoostedTrees();
  ~BoostedTrees();
  BoostedTrees(BoostedTrees&&) noexcept;
  BoostedTrees& operator=(BoostedTrees&&) noexcept;

  // Throws std::runtime_error with XGBoost's message when it fails.
  static BoostedTrees train(const FeatureTable& train, const FeatureTable& validation,
                            const TreeSettings& settings);
  // The kept trees' prediction per row: a value, or the probability of class 1;
  // with `margin`, a classifier's log-odds of class 1 before the sigmoid (a
  // regression's value is its margin).
  std::vector<double> predict(const float* values, int rows, int cols, bool margin = false) const;

  // The model as XGBoost's JSON, and back.
  std::string save() const;
  static BoostedTrees load(const std::string& json);
  int rounds() const;  // trees kept: those up to the best validation loss
  int features() const;  // columns per row the trees were trained on

private:
  struct Handle;
  std::unique_ptr<Handle> booster_;
};

}  // namespace tarnel
