#include "TuneOptions.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <ostream>
#include <sstream>

#include "CrossValidation.h"
#include "General.h"
#include "NullStream.h"
#include "TreesHead.h"

namespace tarnel {

namespace {

std::string fixed(double value, int digits) {
  std::ostringstream out;
  out.setf(std::ios::fixed);
  out.precision(digits);
  out << value;
  return out.str();
}

}  // namespace

std::vector<TuneCandidate> tunePlan(const tarnel::ModelOptions& base, bool withSmiles) {
  std::vector<TuneCandidate> plan{{"as given", base}};
  const auto add = [&](const std::string& label, auto change) {
    tarnel::ModelOptions options = base;
    change(options);
    // A lever the options already hold is not tried twice.
    if (modelOptionsText(options) != modelOptionsText(base)) plan.push_back({label, options});
  };
  // In the order of their inner-fold results across the development sets
  // (docs/extensions.md, "Training levers and capacity").
  add("MNN_OUTPUTS_NUMBER 30 MNN_HIDDEN_UNITS 25", [](tarnel::ModelOptions& o) {
    o.MNN_OUTPUTS_NUMBER = 30;
    o.MNN_HIDDEN_UNITS = 25;
  });
  add("MNN_HIDDEN_UNITS 25", [](tarnel::ModelOptions& o) { o.MNN_HIDDEN_UNITS = 25; });
  add("MNN_HIDDEN_UNITS 15", [](tarnel::ModelOptions& o) { o.MNN_HIDDEN_UNITS = 15; });
  add("weightDecay 0.01", [](tarnel::ModelOptions& o) { o.weightDecay = 0.01; });
  add("dropout 0.1", [](tarnel::ModelOptions& o) { o.dropout = 0.1; });
  add("weightDecay 0.1", [](tarnel::ModelOptions& o) { o.weightDecay = 0.1; });
  // Last: they won clearly on Caco-2 only (docs/extensions.md, "Whole-molecule descriptor inputs").
  // Per-seed learned trees (treesLearned) do not take them.
  if (withSmiles && base.treesLearned == 0) {
    add("descriptorInputs 1", [](tarnel::ModelOptions& o) { o.descriptorInputs = 1; });
    add("descriptorInputs 1 ONN_HIDDEN_UNITS 30", [](tarnel::ModelOptions& o) {
      o.descriptorInputs = 1;
      o.ONN_HIDDEN_UNITS = 30;
    });
  }
  return plan;
}

std::vector<std::string> TuneOutcome::lines() const {
  std::vector<std::string> out;
  out.push_back("plan " + std::to_string(planned) + " candidates, tried " + std::to_string(trials.size()));
  for (std::size_t k = 0; k < trials.size(); ++k)
    out.push_back("candidate " + std::to_string(k) + " MAE " + fixed(trials[k].mae, 4) + " RMSE " +
                  fixed(trials[k].rmse, 4) + " seconds " + fixed(trials[k].seconds, 1) + ": " + trials[k].label);
  out.push_back("chosen " + std::to_string(best) + ": " + trials[static_cast<std::size_t>(best)].label);
  return out;
}

TuneOutcome tuneOptions(const TrainingTable& table, const TrainSettings& settings, const TuneSettings& tune,
                        const tarnel::Manifest& description, std::ostream* progress) {
  namespace fs = std::filesystem;
  const bool withSmiles = static_cast<int>(table.smiles.size()) == table.molecules() &&
                          std::none_of(table.smiles.begin(), table.smiles.end(), [](const std::string& s) { return s.empty(); });
  const std::vector<TuneCandidate> plan = tunePlan(settings.options, withSmiles);
  TuneOutcome outcome;
  outcome.planned = static_cast<int>(plan.size());
  std::error_code error;
  if (fs::exists(tune.scratchDir, error)) fatal("the tuning's scratch directory " + tune.scratchDir + " exists\n");
  const auto start = std::chrono::steady_clock::now();
  const auto since = [](std::chrono::steady_clock::time_point from) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count();
  };
  double longest = 0;
  for (std::size_t k = 0; k < plan.size(); ++k) {
    // The options as given are always judged; another candidate only when
    // one more trial as long as the longest so far still fits the budget.
    if (k > 0 && since(start) + longest > tune.budgetSeconds) break;
    TrainSettings inner = settings;
    inner.options = plan[k].options;
    // No trees head, so none of its settings either (they are refused without it).
    inner.options.treesHead = 0;
    for (const TreesHeadKey& key : kTreesHeadKeys) inner.options.*key.member = 0;
    inner.models = 1;
    inner.intervals = false;
    inner.domain = false;
    inner.verbose = nullptr;
    inner.epochsDone = nullptr;
    inner.threads = std::max(1, std::min(settings.threads, tune.innerFolds));
    CrossValidationSettings cv;
    cv.dir = tune.scratchDir + "/candidate" + std::to_string(k);
    cv.folds = tune.innerFolds;
    cv.report.plots = false;
    NullStream quiet;
    const auto trialStart = std::chrono::steady_clock::now();
    const CrossValidationOutcome scored = crossValidate(table, inner, cv, description, quiet);
    const TuneTrial trial{plan[k].label, scored.mae, scored.rmse, since(trialStart)};
    longest = std::max(longest, trial.seconds);
    outcome.trials.push_back(trial);
    if (trial.rmse < outcome.trials[static_cast<std::size_t>(outcome.best)].rmse) outcome.best = static_cast<int>(k);
    fs::remove_all(cv.dir, error);
    if (progress != nullptr)
      *progress << "tarnel train --tune: candidate " << k + 1 << " of " << plan.size() << " (" << trial.label
                << "): inner-fold MAE " << fixed(trial.mae, 3) << ", RMSE " << fixed(trial.rmse, 3) << " in "
                << fixed(trial.seconds, 0) << " s\n";
  }
  fs::remove_all(tune.scratchDir, error);
  outcome.options = plan[static_cast<std::size_t>(outcome.best)].options;
  return outcome;
}

}  // namespace tarnel
