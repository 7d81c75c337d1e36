#include "BoostedTrees.h"

#include <omp.h>
#include <xgboost/c_api.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <stdexcept>
#include <string>
#include <utility>

namespace tarnel {
namespace {

// XGBoost's message without its stack trace and its "[time] source:line: " prefix: one line.
std::string lastError() {
  std::string text = XGBGetLastError();
  text = text.substr(0, text.find('\n'));
  if (!text.empty() && text[0] == '[') {
    const std::size_t stamp = text.find("] ");
    const std::size_t place = stamp == std::string::npos ? stamp : text.find(": ", stamp + 2);
    if (place != std::string::npos) text = text.substr(place + 2);
  }
  return text;
}

void check(int status, const char* what) {
  if (status != 0) throw std::runtime_error(std::string("boosted trees: ") + what + ": " + lastError());
}

// XGBoost reads some inputs (a saved model among them) in parallel regions
// that take the thread's OpenMP default, one thread per core, whatever its
// `nthread`; a process that may start no thread would end in the OpenMP
// runtime. Each entry point makes that default one thread on its own thread.
void oneThread() { omp_set_num_threads(1); }

// A DMatrix owned for one scope.
class Matrix {
public:
  // NaN is passed as the missing-value marker, so a NaN feature is treated as absent. Null labels
  // leave the matrix without any, which is how predict uses it.
  Matrix(const float* values, int rows, int cols, const std::vector<float>* labels) {
    // One thread here too: the library's default starts a thread per core,
    // and a process that may start none would end in its thread runtime.
    check(XGDMatrixCreateFromMat_omp(values, static_cast<bst_ulong>(rows), static_cast<bst_ulong>(cols),
                                     std::numeric_limits<float>::quiet_NaN(), &handle_, 1),
          "cannot hold the feature table");
    if (labels)
      check(XGDMatrixSetFloatInfo(handle_, "label", labels->data(), static_cast<bst_ulong>(labels->size())),
            "cannot set the labels");
  }
  ~Matrix() { XGDMatrixFree(handle_); }
  // A copy would free the same handle twice.
  Matrix(const Matrix&) = delete;
  Matrix& operator=(const Matrix&) = delete;
  DMatrixHandle get() const { return handle_; }

private:
  DMatrixHandle handle_ = nullptr;
};

// Rows whose label is present: XGBoost has no missing labels.
FeatureTable labelled(const FeatureTable& t) {
  FeatureTable out;
  out.cols = t.cols;
  for (int r = 0; r < t.rows; ++r) {
    if (std::isnan(t.labels[r])) continue;
    // Row r fills values r * cols up to (r + 1) * cols: with 3 columns, row 2 is values 6 to 8.
    out.values.insert(out.values.end(), t.values.begin() + static_cast<long>(r) * t.cols,
                      t.values.begin() + static_cast<long>(r + 1) * t.cols);
    out.labels.push_back(t.labels[r]);
    ++out.rows;
  }
  return out;
}

// "[12]\tvalidation-rmse:0.3141" -> 0.3141
double lastNumber(const char* text) {
  // The number follows the last colon. One data set and one metric are scored per call, so the
  // line carries a single loss.
  const char* colon = nullptr;
  for (const char* c = text; *c; ++c)
    if (*c == ':') colon = c;
  if (!colon) throw std::runtime_error(std::string("boosted trees: no loss in \"") + text + "\"");
  return std::strtod(colon + 1, nullptr);
}

void setParameters(BoosterHandle h, const TreeSettings& s) {
  using Loss = TreeSettings::Loss;
  const char* objective = s.classification              ? "binary:logistic"
                          : s.loss == Loss::absolute ? "reg:absoluteerror"
                          : s.loss == Loss::huber    ? "reg:pseudohubererror"
                                                     : "reg:squarederror";
  const char* metric = s.classification              ? "logloss"
                       : s.loss == Loss::absolute ? "mae"
                       : s.loss == Loss::huber    ? "mphe"
                                                  : "rmse";
  const std::pair<const char*, std::string> params[] = {
      {"objective", objective},
      {"eval_metric", metric},
      {"tree_method", "hist"},
      {"nthread", std::to_string(s.threads)},
      {"seed", std::to_string(s.seed)},
      {"eta", std::to_string(s.learningRate)},
      {"max_depth", std::to_string(s.maxDepth)},
      {"subsample", std::to_string(s.subsample)},
      {"colsample_bytree", std::to_string(s.columnSample)},
      {"min_child_weight", std::to_string(s.minChildWeight)},
      {"lambda", std::to_string(s.lambda)},
      {"verbosity", "0"},
  };
  for (const auto& [key, value] : params) check(XGBoosterSetParam(h, key, value.c_str()), key);
}

}  // namespace

// Defined here so that the header needs no XGBoost types. The handle stays null until a create,
// slice or load call fills it, and the destructor allows for that when one of them throws.
struct BoostedTrees::Handle {
  BoosterHandle h = nullptr;
  ~Handle() {
    if (h) XGBoosterFree(h);
  }
};

// Defaulted here rather than in the header, because unique_ptr must see the whole Handle to delete
// it. An object made this way has no booster; train and load supply one before they return.
BoostedTrees::BoostedTrees() = default;
BoostedTrees::~BoostedTrees() = default;
BoostedTrees::BoostedTrees(BoostedTrees&&) noexcept = default;
BoostedTrees& BoostedTrees::operator=(BoostedTrees&&) noexcept = default;

BoostedTrees BoostedTrees::train(const FeatureTable& trainIn, const FeatureTable& validationIn,
                                 const TreeSettings& s) {
  oneThread();
  const FeatureTable trainRows = labelled(trainIn), validationRows = labelled(validationIn);
  if (trainRows.rows == 0) throw std::runtime_error("boosted trees: no labelled training rows");
  const Matrix dtrain(trainRows.values.data(), trainRows.rows, trainRows.cols, &trainRows.labels);
  const bool validate = validationRows.rows > 0;
  const Matrix dval(validate ? validationRows.values.data() : trainRows.values.data(),
                    validate ? validationRows.rows : trainRows.rows, trainRows.cols,
                    validate ? &validationRows.labels : &trainRows.labels);

  auto work = std::make_unique<Handle>();
  DMatrixHandle both[] = {dtrain.get(), dval.get()};
  check(XGBoosterCreate(both, 2, &work->h), "cannot create a booster");
  setParameters(work->h, s);

  const char* names[] = {"validation"};
  double best = std::numeric_limits<double>::infinity();
  int bestRound = 0;
  for (int round = 0; round < s.maxRounds; ++round) {
    check(XGBoosterUpdateOneIter(work->h, round, dtrain.get()), "a boosting round failed");
    if (!validate) {
      bestRound = round;
      continue;
    }
    const char* eval = nullptr;
    DMatrixHandle v[] = {dval.get()};
    check(XGBoosterEvalOneIter(work->h, round, v, names, 1, &eval), "cannot score the validation rows");
    const double loss = lastNumber(eval);
    if (loss < best) {
      best = loss;
      bestRound = round;
    } else if (round - bestRound >= s.earlyStopping) {
      break;
    }
  }
  BoostedTrees out;
  out.booster_ = std::make_unique<Handle>();
  if (s.refit && validate) {
    // The kept number of rounds again, over the training and validation rows together.
    FeatureTable all = trainRows;
    all.values.insert(all.values.end(), validationRows.values.begin(), validationRows.values.end());
    all.labels.insert(all.labels.end(), validationRows.labels.begin(), validationRows.labels.end());
    all.rows += validationRows.rows;
    const Matrix dall(all.values.data(), all.rows, all.cols, &all.labels);
    Handle again;
    DMatrixHandle one[] = {dall.get()};
    check(XGBoosterCreate(one, 1, &again.h), "cannot create a booster");
    setParameters(again.h, s);
    for (int round = 0; round <= bestRound; ++round)
      check(XGBoosterUpdateOneIter(again.h, round, dall.get()), "a boosting round failed");
    check(XGBoosterSlice(again.h, 0, bestRound + 1, 1, &out.booster_->h), "cannot keep the rounds");
    return out;
  }
  check(XGBoosterSlice(work->h, 0, bestRound + 1, 1, &out.booster_->h), "cannot keep the best rounds");
  return out;
}

std::vector<double> BoostedTrees::predict(const float* values, int rows, int cols, bool margin) const {
  oneThread();
  std::vector<double> out(static_cast<std::size_t>(rows));
  if (rows == 0) return out;
  const Matrix m(values, rows, cols, nullptr);
  const bst_ulong* shape = nullptr;
  bst_ulong dims = 0;
  const float* result = nullptr;
  // Type 0 is the value (a probability for a classifier), type 1 the margin.
  const char* config =
      margin ? R"({"type": 1, "training": false, "iteration_begin": 0, "iteration_end": 0, "strict_shape": false})"
             : R"({"type": 0, "training": false, "iteration_begin": 0, "iteration_end": 0, "strict_shape": false})";
  check(XGBoosterPredictFromDMatrix(booster_->h, m.get(), config, &shape, &dims, &result),
        "cannot predict");
  for (int r = 0; r < rows; ++r) out[r] = result[r];
  return out;
}

std::string BoostedTrees::save() const {
  bst_ulong length = 0;
  const char* bytes = nullptr;
  check(XGBoosterSaveModelToBuffer(booster_->h, R"({"format": "json"})", &length, &bytes),
        "cannot write the model");
  // The buffer is the library's; the copy goes by length and does not depend on a closing zero.
  return std::string(bytes, length);
}

BoostedTrees BoostedTrees::load(const std::string& json) {
  oneThread();
  BoostedTrees out;
  out.booster_ = std::make_unique<Handle>();
  check(XGBoosterCreate(nullptr, 0, &out.booster_->h), "cannot create a booster");
  check(XGBoosterLoadModelFromBuffer(out.booster_->h, json.data(), static_cast<bst_ulong>(json.size())),
        "cannot read the model");
  // Set after loading, so that later calls on this booster keep to one thread too.
  check(XGBoosterSetParam(out.booster_->h, "nthread", "1"), "nthread");
  return out;
}

int BoostedTrees::rounds() const {
  int n = 0;
  check(XGBoosterBoostedRounds(booster_->h, &n), "cannot count the rounds");
  return n;
}

int BoostedTrees::features() const {
  bst_ulong n = 0;
  check(XGBoosterGetNumFeature(booster_->h, &n), "cannot count the features");
  return static_cast<int>(n);
}

}  // namespace tarnel
