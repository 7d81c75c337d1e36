#include "Predictor.h"

#include <algorithm>
#include <exception>
#include <atomic>
#include <cmath>
#include <fstream>
#include <limits>
#include <mutex>
#include <sstream>
#include <thread>

#include "Console.h"
#include "CsvSource.h"
#include "FastPath.h"
#include "Error.h"
#include "General.h"
#include "Graph.h"
#include "NullStream.h"
#include "ModelDirectory.h"
#include "ModelFit.h"
#include "Molecule.h"
#include "MoleculeRecords.h"
#include "RdkitLog.h"
#include "Sha256.h"
#include "Tarnel.h"
#include "TextFiles.h"
#include "TreesHead.h"
#include "ThreadPool.h"
#include "myOptions.h"

namespace tarnel {

namespace {

std::string readChecked(const std::string& root, const std::string& relative, const Manifest& m) {
  const std::string path = root + "/" + relative;
  const std::string text = readWholeFile(path);
  // The text parsed is the text checked, whatever happens to the file meanwhile.
  for (const auto& file : m.files)
    if (file.first == relative && file.second != sha256Hex(text))
      fatal(path + " has changed since the model was trained (its SHA-256 is not the manifest's)\n");
  return text;
}

// The weight texts of every kept epoch of every seed model, read once.
struct WeightTexts {
  std::vector<myOptions> options;                             // per seed model
  std::vector<std::vector<std::pair<std::string, std::string>>> pairs;  // [seed][epoch]: ONN, MNN text
};

// One copy of every network, for one thread: a forward pass writes into the
// output network's buffers, so threads cannot share them.
struct NetworkSet {
  std::vector<std::vector<std::unique_ptr<Tarnel>>> epochs;  // [seed][epoch]
};

}  // namespace

struct Predictor::Impl {
  std::string dir;
  Manifest manifest;
  WeightTexts weights;
  std::vector<std::unique_ptr<NetworkSet>> sets;  // one per thread, made when first needed
  std::vector<int> vocabularyCodes;
  bool childSums = false;
  std::mutex running;  // one prediction at a time uses the sets
  std::unique_ptr<TreesHead> trees;  // set when the manifest's treesHead is
  bool treesAlone = false;
  mutable std::mutex treesRunning;  // one thread at a time in XGBoost's prediction

  // The trees' prediction per accepted molecule; a molecule without SMILES gets a status.
  std::vector<double> treesPredictions(const std::vector<Molecule*>& accepted, const std::vector<int>& position,
                                       const std::string* smiles, MoleculePrediction* out) const {
    std::vector<std::string> text(accepted.size());
    for (std::size_t j = 0; j < accepted.size(); ++j)
      if (smiles != nullptr) text[j] = smiles[position[j]];
    std::vector<char> read;
    const std::vector<float> features = treeFeatures(text, &read);
    for (std::size_t j = 0; j < accepted.size(); ++j)
      if (text[j].empty())
        out[position[j]].status = "the model's trees head needs the molecule's SMILES";
      else if (read[j] == 0)
        out[position[j]].status = "the model's trees head cannot read the SMILES " + text[j].substr(0, 80);
    const std::lock_guard<std::mutex> hold(treesRunning);
    return trees->predict(features);
  }

  std::unique_ptr<NetworkSet> load() const {
    auto set = std::make_unique<NetworkSet>();
    NullStream quiet;
    const ConsoleRedirect redirect(quiet);
    for (std::size_t k = 0; k < weights.pairs.size(); ++k) {
      const std::string seedDir = dir + "/" + seedModelPath(static_cast<int>(k));
      std::vector<std::unique_ptr<Tarnel>> epochs;
      for (std::size_t e = 0; e < weights.pairs[k].size(); ++e) {
        auto model = std::make_unique<Tarnel>(nullptr, weights.options[k], 0, seedDir, 1);
        const std::string epoch = std::to_string(manifest.models[k].keptEpochs[e]);
        std::istringstream onn(weights.pairs[k][e].first), mnn(weights.pairs[k][e].second);
        model->ONN->read(onn, seedDir + "/ONN" + epoch);
        model->MNN->read(mnn, seedDir + "/MNN" + epoch);
        epochs.push_back(std::move(model));
      }
      set->epochs.push_back(std::move(epochs));
    }
    return set;
  }

  // Why the model cannot take the molecule, or "".
  std::string refusal(Molecule& molecule) const {
    return unfitReason(molecule, vocabularyCodes, manifest.maxChildren, childSums);
  }

  void predictBlock(NetworkSet& set, Molecule* const* molecules, const std::string* smiles, int count,
                    MoleculePrediction* out) const {
    NullStream quiet;
    const ConsoleRedirect redirect(quiet);
    std::vector<Molecule*> accepted;
    std::vector<int> position;
    for (int i = 0; i < count; ++i) {
      out[i] = MoleculePrediction();
      const std::string why = refusal(*molecules[i]);
      if (!why.empty()) {
        out[i].status = why;
        continue;
      }
      accepted.push_back(molecules[i]);
      position.push_back(i);
    }
    if (accepted.empty()) return;
    // The seed models share vocabulary, child slots and options, so one fast
    // path (the orientations, and the evaluator's scratch) serves every network,
    // as one Tarnel's fast path serves each weight pair tarnelPredict loads.
    Tarnel& first = *set.epochs[0][0];
    std::unique_ptr<FastPath> path;
    try {
      path = std::make_unique<FastPath>(first, std::initializer_list<MoleculeList>{
                                                   {accepted.data(), static_cast<int>(accepted.size())}});
    } catch (const Fatal&) {
      // A molecule too large for the fast path: it gets the reason, the others go on.
      std::vector<Molecule*> fitting;
      std::vector<int> fittingPosition;
      for (std::size_t j = 0; j < accepted.size(); ++j) {
        try {
          FastPath alone(first, {{&accepted[j], 1}});
          fitting.push_back(accepted[j]);
          fittingPosition.push_back(position[j]);
        } catch (const Fatal& e) {
          out[position[j]].status = tarnel::messageLine(e);
        }
      }
      accepted.swap(fitting);
      position.swap(fittingPosition);
      if (accepted.empty()) return;
      path = std::make_unique<FastPath>(first, std::initializer_list<MoleculeList>{
                                                   {accepted.data(), static_cast<int>(accepted.size())}});
    }
    const std::size_t seeds = set.epochs.size();
    const std::vector<double>& bounds = manifest.bounds;
    const std::vector<double> treesValues =
        trees ? treesPredictions(accepted, position, smiles, out) : std::vector<double>();
    // Network by network over the whole block: each network's weights are
    // made ready once and stay in cache for all its molecules. As tarnelPredict:
    // the kept epochs' outputs summed in their order, the mean scaled back
    // (a classification model's mean probability as it is).
    const std::size_t batch = accepted.size();
    std::vector<double> sums(batch * seeds, 0.0), attributes(batch), outputs(batch);
    for (std::size_t k = 0; k < seeds; ++k)
      for (const std::unique_ptr<Tarnel>& model : set.epochs[k]) {
        for (std::size_t j = 0; j < batch; ++j)
          attributes[j] = model->popertiesNum == 1 ? model->normalizeLogP(accepted[j]->logP, bounds) : accepted[j]->logP;
        path->forwardBatch(*model, 0, static_cast<int>(batch), attributes.data(), outputs.data());
        // A classification model's kept epochs are averaged as probabilities.
        for (std::size_t j = 0; j < batch; ++j)
          sums[j * seeds + k] += model->classification() ? OutputLoss::sigmoid(outputs[j]) : outputs[j];
      }
    for (std::size_t j = 0; j < batch; ++j) {
      MoleculePrediction& p = out[position[j]];
      if (!p.ok()) continue;
      p.perSeed.assign(seeds, 0.0);
      for (std::size_t k = 0; k < seeds; ++k)
        p.perSeed[k] = set.epochs[k].front()->ensembleValue(sums[j * seeds + k],
                                                            static_cast<int>(set.epochs[k].size()), 0, bounds);
      if (trees) {
        p.trees = treesValues[j];
        p.network = 0.0;
        for (double& y : p.perSeed) {
          p.network += y / static_cast<double>(seeds);
          y = withTrees(treesAlone, y, p.trees);
        }
      }
      // Weights or bounds at the edge of the doubles can overflow: such a number is no prediction.
      if (!std::all_of(p.perSeed.begin(), p.perSeed.end(), [](double y) { return std::isfinite(y); })) {
        p.status = "the prediction is not a finite number";
        p.perSeed.clear();
        continue;
      }
      double mean = 0.0;
      for (double y : p.perSeed) mean += y;
      mean /= static_cast<double>(seeds);
      double squares = 0.0;
      for (double y : p.perSeed) squares += (y - mean) * (y - mean);
      p.prediction = mean;
      p.spread = seeds > 1 ? std::sqrt(squares / static_cast<double>(seeds - 1))
                           : std::numeric_limits<double>::quiet_NaN();
      // Finite seed predictions far apart can still overflow their mean or squares.
      const char* why = !std::isfinite(mean)                    ? "the prediction is not a finite number"
                        : seeds > 1 && !std::isfinite(p.spread) ? "the spread is not a finite number"
                                                                : nullptr;
      if (why != nullptr) {
        p = MoleculePrediction();
        p.status = why;
      }
    }
  }
};

Predictor::Predictor(const std::string& modelDir) : impl_(std::make_unique<Impl>()) {
  Impl& d = *impl_;
  d.dir = modelDir;
  d.manifest = openModelDirectory(modelDir);
  for (std::size_t k = 0; k < d.manifest.models.size(); ++k) {
    const std::string seedPath = seedModelPath(static_cast<int>(k));
    std::istringstream optionsText(readChecked(modelDir, seedPath + "/myOptions", d.manifest));
    NullStream quiet;
    const ConsoleRedirect redirect(quiet);
    myOptions options(optionsText);
    options.validate();
    d.weights.options.push_back(options);
    std::vector<std::pair<std::string, std::string>> pairs;
    for (int e : d.manifest.models[k].keptEpochs) {
      const std::string epoch = std::to_string(e);
      pairs.emplace_back(readChecked(modelDir, seedPath + "/ONN" + epoch, d.manifest),
                         readChecked(modelDir, seedPath + "/MNN" + epoch, d.manifest));
    }
    d.weights.pairs.push_back(std::move(pairs));
  }
  d.sets.push_back(d.load());
  const Tarnel& first = *d.sets[0]->epochs[0][0];
  for (const std::string& symbol : first.totalAtoms) d.vocabularyCodes.push_back(Molecule::translateU(symbol));
  d.childSums = first.options.childSums != 0;
  d.treesAlone = d.manifest.options.treesAlone != 0;
  if (d.manifest.options.treesHead != 0)
    d.trees = std::make_unique<TreesHead>(
        TreesHead::load(readChecked(modelDir, kTreesFileName, d.manifest), modelDir + "/" + kTreesFileName));
}

Predictor::~Predictor() {
  // The model's destructor has its own console line.
  NullStream quiet;
  const ConsoleRedirect redirect(quiet);
  impl_.reset();
}

const Manifest& Predictor::manifest() const { return impl_->manifest; }

int Predictor::seedModels() const { return static_cast<int>(impl_->manifest.models.size()); }

bool Predictor::needsSmiles() const { return impl_->trees != nullptr; }

void Predictor::predictMolecules(Molecule* const* molecules, int count, int threads, MoleculePrediction* out) const {
  predictMolecules(molecules, nullptr, count, threads, out);
}

void Predictor::predictMolecules(Molecule* const* molecules, const std::string* smiles, int count, int threads,
                                 MoleculePrediction* out) const {
  Impl& d = *impl_;
  const std::lock_guard<std::mutex> hold(d.running);
  // Blocks handed out as threads come free (molecules differ in cost), large
  // enough that each network's weights are made ready once for many molecules.
  static constexpr std::size_t kBlock = 64;
  const std::size_t n = static_cast<std::size_t>(std::max(count, 0));
  // Each thread needs its own copy of the networks: no more copies than the
  // threads that can be busy, and fewer threads when memory runs out for them.
  const int used = tarnel::threadsFor(threads, (n + kBlock - 1) / kBlock);
  try {
    while (static_cast<int>(d.sets.size()) < used) d.sets.push_back(d.load());
  } catch (const std::bad_alloc&) {
    if (d.sets.empty()) throw;
  }
  tarnel::forEachBlock(n, kBlock, static_cast<int>(d.sets.size()), [&d, molecules, smiles, out](int t, std::size_t begin, std::size_t end) {
    d.predictBlock(*d.sets[static_cast<std::size_t>(t)], molecules + begin, smiles != nullptr ? smiles + begin : nullptr,
                   static_cast<int>(end - begin), out + begin);
  });
}

std::vector<MoleculePrediction> Predictor::predictSmiles(const std::vector<std::string>& smiles,
                                                         const std::vector<double>& logP, int threads) const {
  const Manifest& m = impl_->manifest;
  const bool givenLogP = !m.conversion.logPSource.empty();
  if (givenLogP && logP.size() != smiles.size())
    fatal("the model takes logP from the column " + m.conversion.logPSource + ": give one logP per SMILES\n");
  std::vector<MoleculePrediction> out(smiles.size());
  std::vector<std::unique_ptr<Molecule>> molecules(smiles.size());
  {
    NullStream quiet;
    const ConsoleRedirect redirect(quiet);
    RdkitLogCapture log;
    for (std::size_t i = 0; i < smiles.size(); ++i) {
      SourceRecord source;
      source.row = static_cast<long>(i);
      if (givenLogP) source.logP = shortestDecimal(logP[i]);
      if (smiles[i].empty())
        source.error = "empty SMILES";
      else
        source.mol = parseSmiles(smiles[i], log, source.error);
      molecules[i] = moleculeFromSource(source, m.conversion.record, static_cast<long>(i), out[i].status);
    }
  }
  std::vector<Molecule*> ready;
  std::vector<std::string> readySmiles;
  std::vector<std::size_t> where;
  for (std::size_t i = 0; i < molecules.size(); ++i)
    if (molecules[i]) {
      ready.push_back(molecules[i].get());
      readySmiles.push_back(smiles[i]);
      where.push_back(i);
    }
  std::vector<MoleculePrediction> predicted(ready.size());
  predictMolecules(ready.data(), readySmiles.data(), static_cast<int>(ready.size()), threads, predicted.data());
  for (std::size_t j = 0; j < ready.size(); ++j) out[where[j]] = std::move(predicted[j]);
  return out;
}

}  // namespace tarnel
