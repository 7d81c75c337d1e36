#include "Model.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <exception>
#include <fstream>
#include <limits>
#include <mutex>
#include <sstream>
#include <thread>

#include "CalibratedProbabilities.h"
#include "Console.h"
#include "CsvSource.h"
#include "DescriptorInputs.h"
#include "Error.h"
#include "FastPath.h"
#include "General.h"
#include "Graph.h"
#include "ModelDirectory.h"
#include "ModelFit.h"
#include "MoleculeFeatures.h"
#include "Molecule.h"
#include "NullStream.h"
#include "NumberText.h"
#include "RdkitLog.h"
#include "Tarnel.h"
#include "TextFiles.h"
#include "ThreadPool.h"
#include "TreesHead.h"
#include "mainPredict.h"
#include "myOptions.h"

namespace tarnel {

void MoleculePrediction::reset() {
  MoleculePrediction fresh;
  // Every vector is kept (cleared) and every other field is a new one's.
  for (std::vector<double> MoleculePrediction::*v :
       {&MoleculePrediction::perSeed, &MoleculePrediction::predictions, &MoleculePrediction::spreads,
        &MoleculePrediction::perSeedTargets, &MoleculePrediction::uncalibrated, &MoleculePrediction::descriptor,
        &MoleculePrediction::networks, &MoleculePrediction::treesValues, &MoleculePrediction::learned}) {
    (this->*v).clear();
    (fresh.*v).swap(this->*v);
  }
  *this = std::move(fresh);
}

namespace {

// One seed model as read: where its network files lie, its options and
// bounds, and the text of every kept epoch's weight pair.
struct Seed {
  std::string dir;
  myOptions options;
  std::vector<double> bounds;
  // Runs parallel to weights: entry e names the epoch whose texts are weights[e].
  std::vector<std::string> epochs;
  std::vector<std::pair<std::string, std::string>> weights;  // ONN, MNN text per kept epoch
};

// One copy of every network, for one thread: a forward pass writes into the
// output network's buffers, so threads cannot share them.
struct NetworkSet {
  std::vector<std::vector<std::unique_ptr<Tarnel>>> epochs;  // [seed][epoch]
};

// What a seed model's networks accept.
struct Fit {
  std::vector<int> vocabularyCodes;
  int maxChildren = 0;
  bool childSums = false;
};

// Parsing and validating may print, so the console is redirected meanwhile. The redirect is
// declared after the stream it points to and is therefore undone before that stream is destroyed;
// the same order is kept wherever the pair appears.
myOptions optionsOf(const std::string& text) {
  std::istringstream in(text);
  NullStream quiet;
  const ConsoleRedirect redirect(quiet);
  myOptions options(in);
  options.validate();
  return options;
}

}  // namespace

struct Model::Impl {
  Manifest manifest;
  std::vector<std::pair<std::string, std::string>> files;
  std::vector<Seed> seeds;
  std::vector<Fit> fits;                          // per seed
  std::vector<std::unique_ptr<NetworkSet>> sets;  // one per thread, made when first needed
  mutable std::mutex running;                     // one batch at a time uses the sets
  std::vector<std::unique_ptr<IntervalCalibration>> intervals;  // per target, null where none
  std::vector<std::string> targetNames;
  std::vector<PlattScaling> probabilities;  // per target, when calibrated
  std::unique_ptr<ApplicabilityDomain> domain;
  bool descriptors = false;  // fill MoleculePrediction::descriptor
  std::unique_ptr<DescriptorScaling> descriptorScaling;  // set when the manifest's descriptorInputs is
  std::unique_ptr<TreesHead> trees;               // set when the manifest's treesHead is
  // With treesLearned: each seed model's own trees (and `trees` is null).
  std::vector<TreesHead> seedTrees;
  TreesBlend treesBlend = TreesBlend::mean;
  bool learned = false;  // fill MoleculePrediction::learned

  const TreesHead* anyTrees() const { return trees ? trees.get() : seedTrees.empty() ? nullptr : &seedTrees[0]; }

  // The trees' features of a block's molecules (by position in the block),
  // which RDKit read, and with descriptor inputs their raw descriptors, from
  // one reading of each SMILES.
  struct BlockFeatures {
    std::vector<float> values;
    std::vector<char> read;
    std::vector<double> descriptors;
  };
  // Only the molecules not refused already (`refusals[i]` empty) are read.
  BlockFeatures treesFeatures(const std::string* smiles, const std::vector<std::string>& refusals) const {
    std::vector<std::string> text(refusals.size());
    if (smiles != nullptr)
      for (std::size_t i = 0; i < text.size(); ++i)
        if (refusals[i].empty()) text[i] = smiles[i];
    BlockFeatures f;
    f.values = anyTrees()->features(text, &f.read, descriptorScaling ? &f.descriptors : nullptr);
    return f;
  }

  // The trees' features of each accepted molecule; a molecule without SMILES gets a status.
  std::vector<float> acceptedRows(const BlockFeatures& features, const std::vector<int>& position,
                                  const std::string* smiles, MoleculePrediction* out) const {
    const std::size_t width = static_cast<std::size_t>(treeFeatureCount(anyTrees()->wider()));
    std::vector<float> rows(position.size() * width);
    for (std::size_t j = 0; j < position.size(); ++j) {
      const std::size_t i = static_cast<std::size_t>(position[j]);
      std::copy(features.values.begin() + static_cast<std::ptrdiff_t>(i * width),
                features.values.begin() + static_cast<std::ptrdiff_t>((i + 1) * width),
                rows.begin() + static_cast<std::ptrdiff_t>(j * width));
      if (smiles == nullptr || smiles[i].empty())
        out[i].status = "the model's trees head needs the molecule's SMILES";
      else if (features.read[i] == 0)
        out[i].status = "the model's trees head cannot read the SMILES " + smiles[i].substr(0, 80);
    }
    return rows;
  }

  // Each seed model's trees' predictions of the block, seed after seed
  // (batch * K each): the accepted molecules' features with that seed's
  // learned descriptors after them (`learnedSums`, seed after seed, batch * L each).
  std::vector<double> seedTreesPredictions(const std::vector<float>& features, const std::vector<double>& learnedSums,
                                           std::size_t batch, std::size_t L) const {
    const int columns = treeFeatureCount(seedTrees[0].wider());
    std::vector<double> all;
    std::vector<float> rows;
    for (std::size_t k = 0; k < seedTrees.size(); ++k) {
      appendColumns(features, columns, learnedSums.data() + k * batch * L, static_cast<int>(L), rows);
      const std::vector<double> p = seedTrees[k].predict(rows);
      all.insert(all.end(), p.begin(), p.end());
    }
    return all;
  }

  // Builds a complete, independent copy of every network from the weight text in seeds, so another
  // thread's copy needs no second reading of the weight files.
  std::unique_ptr<NetworkSet> load() const {
    auto set = std::make_unique<NetworkSet>();
    NullStream quiet;
    const ConsoleRedirect redirect(quiet);
    for (const Seed& seed : seeds) {
      std::vector<std::unique_ptr<Tarnel>> epochs;
      for (std::size_t e = 0; e < seed.weights.size(); ++e) {
        auto model = std::make_unique<Tarnel>(nullptr, seed.options, 0, seed.dir, 1);
        std::istringstream onn(seed.weights[e].first), mnn(seed.weights[e].second);
        model->ONN->read(onn, seed.dir + "/ONN" + seed.epochs[e]);
        model->MNN->read(mnn, seed.dir + "/MNN" + seed.epochs[e]);
        epochs.push_back(std::move(model));
      }
      set->epochs.push_back(std::move(epochs));
    }
    return set;
  }

  void finishLoading() {
    targetNames = manifest.targetNames();
    sets.push_back(load());
    for (std::size_t k = 0; k < seeds.size(); ++k) {
      const Tarnel& first = *sets[0]->epochs[k][0];
      Fit fit;
      for (const std::string& symbol : first.totalAtoms) fit.vocabularyCodes.push_back(Molecule::translateU(symbol));
      fit.maxChildren = first.MAX_CHILDREN;
      fit.childSums = first.options.childSums != 0;
      fits.push_back(std::move(fit));
    }
  }

  // Empty when the seed's networks can take the molecule, else the reason that becomes its status.
  std::string refusal(Molecule& molecule, std::size_t seed) const {
    const Fit& f = fits[seed];
    return unfitReason(molecule, f.vocabularyCodes, f.maxChildren, f.childSums);
  }

  // With the descriptor inputs: the molecule's, from its SMILES, into the
  // molecule; otherwise nothing. Returns why the molecule cannot have them ("" when it can).
  // `computed`, when given, holds the molecule's raw descriptors already (the trees' reading).
  std::string addDescriptorInputs(Molecule& molecule, const std::string* smiles, std::vector<double>& raw,
                                  const double* computed = nullptr) const {
    if (seeds.empty() || seeds[0].options.descriptorInputs == 0) return "";
    if (!descriptorScaling) return "the model's descriptor inputs need its " + std::string(kDescriptorScalingName) + " file";
    if (smiles == nullptr || smiles->empty()) return "the model's descriptor inputs need the molecule's SMILES";
    raw.resize(static_cast<std::size_t>(descriptorScaling->count()));
    if (computed == nullptr && !rawDescriptorInputs(*smiles, raw.data()))
      return "the model's descriptor inputs cannot read the SMILES " + smiles->substr(0, 80);
    molecule.descriptorInputs.resize(raw.size());
    descriptorScaling->apply(computed != nullptr ? computed : raw.data(), molecule.descriptorInputs.data());
    return "";
  }

  // The seed models of a model directory share vocabulary, child slots and
  // options, so one fast path serves them all (as one Tarnel's serves each
  // weight pair tarnelPredict loads).
  void predictBlock(NetworkSet& set, Molecule* const* molecules, const std::string* smiles, int count,
                    MoleculePrediction* out) const {
    NullStream quiet;
    const ConsoleRedirect redirect(quiet);
    std::vector<Molecule*> accepted;
    std::vector<int> position;
    std::vector<double> raw;
    // Molecules the networks refuse are not read for the trees (RDKit's
    // descriptors are most of a prediction's cost).
    std::vector<std::string> refusals(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
      out[i].reset();
      refusals[static_cast<std::size_t>(i)] = refusal(*molecules[i], 0);
    }
    const BlockFeatures features = anyTrees() != nullptr ? treesFeatures(smiles, refusals) : BlockFeatures();
    const std::size_t D = descriptorScaling ? static_cast<std::size_t>(descriptorScaling->count()) : 0;
    for (int i = 0; i < count; ++i) {
      std::string why = std::move(refusals[static_cast<std::size_t>(i)]);
      const bool shared = !features.descriptors.empty() && features.read[static_cast<std::size_t>(i)] != 0;
      if (why.empty())
        why = addDescriptorInputs(*molecules[i], smiles != nullptr ? smiles + i : nullptr, raw,
                                  shared ? features.descriptors.data() + static_cast<std::size_t>(i) * D : nullptr);
      if (!why.empty()) {
        out[i].status = why;
        continue;
      }
      accepted.push_back(molecules[i]);
      position.push_back(i);
    }
    if (accepted.empty()) return;
    Tarnel& first = *set.epochs[0][0];
    std::unique_ptr<FastPath> path;
    try {
      path = std::make_unique<FastPath>(first.view(), std::initializer_list<MoleculeList>{
                                                   {accepted.data(), static_cast<int>(accepted.size())}});
    } catch (const Fatal&) {
      // A molecule too large for the fast path: it gets the reason, the others go on.
      std::vector<Molecule*> fitting;
      std::vector<int> fittingPosition;
      for (std::size_t j = 0; j < accepted.size(); ++j) {
        try {
          FastPath alone(first.view(), {{&accepted[j], 1}});
          fitting.push_back(accepted[j]);
          fittingPosition.push_back(position[j]);
        } catch (const Fatal& e) {
          out[position[j]].status = tarnel::messageLine(e);
        }
      }
      accepted.swap(fitting);
      position.swap(fittingPosition);
      if (accepted.empty()) return;
      path = std::make_unique<FastPath>(first.view(), std::initializer_list<MoleculeList>{
                                                   {accepted.data(), static_cast<int>(accepted.size())}});
    }
    const std::size_t seedCount = set.epochs.size();
    const std::size_t K = static_cast<std::size_t>(std::max(first.targetCount(), 1));
    const std::vector<float> treesRows =
        anyTrees() != nullptr ? acceptedRows(features, position, smiles, out) : std::vector<float>();
    // Network by network over the whole block: each network's weights are
    // made ready once and stay in cache for all its molecules. As tarnelPredict:
    // the kept epochs' outputs summed in their order, the mean scaled back
    // (a classification model's mean probability as it is).
    const std::size_t batch = accepted.size();
    const std::size_t width = static_cast<std::size_t>(first.onnInputWidth());
    std::vector<double> sums(batch * seedCount * K, 0.0), attributes(batch * width), outputs(batch * K);
    // Each seed model's learned descriptors, the mean over its kept epochs
    // (seed after seed, batch * L each), when its trees read them.
    const bool learning = learned || !seedTrees.empty();
    const std::size_t L = static_cast<std::size_t>(first.MNN->nOutputs);
    std::vector<double> learnedSums(learning ? seedCount * batch * L : 0, 0.0), epochLearned(learning ? batch * L : 0);
    for (std::size_t k = 0; k < seedCount; ++k) {
      // The kept epochs of a seed model share its options and bounds, so one
      // attribute input per molecule serves them all.
      const std::vector<double>& bounds = seeds[k].bounds;
      const Tarnel& seedModel = *set.epochs[k].front();
      for (std::size_t j = 0; j < batch; ++j)
        seedModel.onnInputs(*accepted[j],
                            seedModel.popertiesNum == 1 ? seedModel.normalizeLogP(accepted[j]->logP, bounds)
                                                        : accepted[j]->logP,
                            attributes.data() + j * width);
      for (const std::unique_ptr<Tarnel>& model : set.epochs[k]) {
        path->forwardBatch(model->view(), 0, static_cast<int>(batch), attributes.data(), outputs.data(),
                           static_cast<int>(K), learning ? epochLearned.data() : nullptr);
        // A classification model's kept epochs are averaged as probabilities.
        for (std::size_t j = 0; j < batch; ++j)
          for (std::size_t t = 0; t < K; ++t)
            sums[(j * seedCount + k) * K + t] +=
                model->classification() ? OutputLoss::sigmoid(outputs[j * K + t]) : outputs[j * K + t];
        for (std::size_t i = 0; learning && i < batch * L; ++i) learnedSums[k * batch * L + i] += epochLearned[i];
      }
      for (std::size_t i = 0; learning && i < batch * L; ++i)
        learnedSums[k * batch * L + i] /= static_cast<double>(set.epochs[k].size());
    }
    // XGBoost's prediction from a tree model is thread safe (since its 1.4):
    // each block's threads predict with the shared boosters at once.
    std::vector<double> treesValues;
    if (trees)
      treesValues = trees->predict(treesRows);
    else if (!seedTrees.empty())
      treesValues = seedTreesPredictions(treesRows, learnedSums, batch, L);
    for (std::size_t j = 0; j < batch; ++j) {
      MoleculePrediction& p = out[position[j]];
      if (!p.ok()) continue;
      p.perSeedTargets.assign(seedCount * K, 0.0);
      for (std::size_t k = 0; k < seedCount; ++k)
        for (std::size_t t = 0; t < K; ++t)
          p.perSeedTargets[k * K + t] = set.epochs[k].front()->ensembleValue(
              sums[(j * seedCount + k) * K + t], static_cast<int>(set.epochs[k].size()), static_cast<int>(t),
              seeds[k].bounds);
      if (trees) {
        p.networks.assign(K, 0.0);
        p.treesValues.assign(treesValues.begin() + static_cast<long>(j * K),
                             treesValues.begin() + static_cast<long>((j + 1) * K));
        for (std::size_t k = 0; k < seedCount; ++k)
          for (std::size_t t = 0; t < K; ++t) {
            double& y = p.perSeedTargets[k * K + t];
            p.networks[t] += y / static_cast<double>(seedCount);
            y = withTrees(treesBlend, y, p.treesValues[t]);
          }
        p.network = p.networks[0];
        p.trees = p.treesValues[0];
      } else if (!seedTrees.empty()) {
        // Each seed network with its own trees; the trees' part is their mean.
        p.networks.assign(K, 0.0);
        p.treesValues.assign(K, 0.0);
        for (std::size_t k = 0; k < seedCount; ++k)
          for (std::size_t t = 0; t < K; ++t) {
            double& y = p.perSeedTargets[k * K + t];
            const double own = treesValues[(k * batch + j) * K + t];
            p.networks[t] += y / static_cast<double>(seedCount);
            p.treesValues[t] += own / static_cast<double>(seedCount);
            y = withTrees(treesBlend, y, own);
          }
        p.network = p.networks[0];
        p.trees = p.treesValues[0];
      }
      // After the trees: the calibration was fitted on what the model
      // predicted of its validation molecules, the trees' part included.
      if (!probabilities.empty()) {
        p.uncalibrated.assign(K, 0.0);
        for (std::size_t k = 0; k < seedCount; ++k)
          for (std::size_t t = 0; t < K; ++t) {
            double& y = p.perSeedTargets[k * K + t];
            p.uncalibrated[t] += y / static_cast<double>(seedCount);
            y = probabilities[t].apply(y);
          }
      }
      // Weights or bounds at the edge of the doubles can overflow: such a number is no prediction.
      if (!std::all_of(p.perSeedTargets.begin(), p.perSeedTargets.end(), [](double y) { return std::isfinite(y); })) {
        p.status = "the prediction is not a finite number";
        p.perSeedTargets.clear();
        continue;
      }
      p.predictions.assign(K, 0.0);
      p.spreads.assign(K, 0.0);
      const char* why = nullptr;
      for (std::size_t t = 0; t < K && why == nullptr; ++t) {
        double mean = 0.0;
        for (std::size_t k = 0; k < seedCount; ++k) mean += p.perSeedTargets[k * K + t];
        mean /= static_cast<double>(seedCount);
        double squares = 0.0;
        for (std::size_t k = 0; k < seedCount; ++k)
          squares += (p.perSeedTargets[k * K + t] - mean) * (p.perSeedTargets[k * K + t] - mean);
        p.predictions[t] = mean;
        p.spreads[t] = seedCount > 1 ? std::sqrt(squares / static_cast<double>(seedCount - 1))
                                     : std::numeric_limits<double>::quiet_NaN();
        // Finite seed predictions far apart can still overflow their mean or squares.
        why = !std::isfinite(mean)                               ? "the prediction is not a finite number"
              : seedCount > 1 && !std::isfinite(p.spreads[t]) ? "the spread is not a finite number"
                                                                 : nullptr;
      }
      if (why != nullptr) {
        p = MoleculePrediction();
        p.status = why;
        continue;
      }
      p.prediction = p.predictions[0];
      p.spread = p.spreads[0];
      p.perSeed.resize(seedCount);
      for (std::size_t k = 0; k < seedCount; ++k) p.perSeed[k] = p.perSeedTargets[k * K];
      if (learned)
        for (std::size_t k = 0; k < seedCount; ++k)
          p.learned.insert(p.learned.end(), learnedSums.begin() + static_cast<long>((k * batch + j) * L),
                           learnedSums.begin() + static_cast<long>((k * batch + j + 1) * L));
      if (descriptors) {
        // The domain's descriptor: one more pass of seed model 0's first kept epoch.
        p.descriptor.assign(static_cast<std::size_t>(manifest.options.MNN_OUTPUTS_NUMBER), 0.0);
        first.onnInputs(*accepted[j],
                        first.popertiesNum == 1 ? first.normalizeLogP(accepted[j]->logP, seeds[0].bounds)
                                                : accepted[j]->logP,
                        attributes.data());
        path->forward(first.view(), static_cast<int>(j), attributes.data(), p.descriptor.data());
      }
    }
  }
};

Model::Model() : impl_(std::make_unique<Impl>()) {}

Model::Model(const std::string& modelDir) : Model() {
  Impl& d = *impl_;
  CheckedModelDirectory checked = readModelDirectory(modelDir);
  d.manifest = std::move(checked.manifest);
  d.files.assign(checked.texts.begin(), checked.texts.end());
  for (std::size_t k = 0; k < d.manifest.models.size(); ++k) {
    const std::string seedPath = seedModelPath(static_cast<int>(k));
    Seed seed;
    seed.dir = modelDir + "/" + seedPath;
    seed.options = optionsOf(checked.texts.at(seedPath + "/myOptions"));
    seed.bounds = d.manifest.bounds;
    for (int e : d.manifest.models[k].keptEpochs) {
      const std::string epoch = std::to_string(e);
      seed.epochs.push_back(epoch);
      seed.weights.emplace_back(checked.texts.at(seedPath + "/ONN" + epoch), checked.texts.at(seedPath + "/MNN" + epoch));
    }
    d.seeds.push_back(std::move(seed));
  }
  const auto text = [&](const char* name) -> const std::string* {
    const auto it = checked.texts.find(name);
    return it == checked.texts.end() ? nullptr : &it->second;
  };
  d.intervals.resize(static_cast<std::size_t>(d.manifest.targets()));
  for (int t = 0; t < d.manifest.targets(); ++t)
    if (const std::string* intervals = text(intervalsFileName(t).c_str()))
      d.intervals[static_cast<std::size_t>(t)] = std::make_unique<IntervalCalibration>(
          parseIntervals(*intervals, modelDir + "/" + intervalsFileName(t)));
  if (const std::string* calibrated = text(kProbabilitiesName)) {
    if (!d.manifest.classification())
      fatal(modelDir + "/" + kProbabilitiesName + ": calibrated probabilities, but the model is no classification model\n");
    d.probabilities = parseProbabilities(*calibrated, modelDir + "/" + kProbabilitiesName, d.manifest.targets());
  }
  if (const std::string* domain = text(kDomainName)) {
    d.domain = std::make_unique<ApplicabilityDomain>(ApplicabilityDomain::parse(*domain, modelDir + "/" + kDomainName));
    if (d.domain->descriptorLength() != d.manifest.options.MNN_OUTPUTS_NUMBER)
      fatal(modelDir + "/" + kDomainName + ": its descriptors are not of the model's length\n");
    d.descriptors = true;
  }
  if (d.manifest.options.descriptorInputs != 0) {
    const std::string* scaling = text(kDescriptorScalingName);
    if (scaling == nullptr) fatal(modelDir + ": the model has descriptor inputs but no " + kDescriptorScalingName + " file\n");
    d.descriptorScaling = std::make_unique<DescriptorScaling>(
        DescriptorScaling::parse(*scaling, modelDir + "/" + kDescriptorScalingName));
  }
  d.finishLoading();
  d.treesBlend = d.manifest.options.treesAlone != 0      ? TreesBlend::alone
                 : d.manifest.options.treesWeighted != 0 ? TreesBlend::weighted
                                                         : TreesBlend::mean;
  const bool wider = d.manifest.options.treesFeatures != 0;
  if (d.manifest.options.treesHead != 0 && d.manifest.options.treesLearned == 0) {
    std::vector<std::string> models;
    for (const std::string& file : treesFileNames(d.manifest.options.ONN_OUTPUTS_NUMBER))
      models.push_back(checked.texts.at(file));
    d.trees = std::make_unique<TreesHead>(TreesHead::load(models, modelDir + "/" + kTreesFileName, wider));
  } else if (d.manifest.options.treesHead != 0) {
    for (std::size_t k = 0; k < d.seeds.size(); ++k) {
      const std::vector<std::string> files = seedTreesFiles(static_cast<int>(k), d.manifest.options.ONN_OUTPUTS_NUMBER);
      std::vector<std::string> models;
      for (const std::string& file : files) models.push_back(checked.texts.at(file));
      d.seedTrees.push_back(TreesHead::load(models, modelDir + "/" + files[0], wider, d.manifest.options.MNN_OUTPUTS_NUMBER));
    }
  }
}

// The options come from fold 0 whatever the fold, the weights from the fold asked for: fold 3 and
// model 1 give fold0/model1 and fold3/model1.
std::vector<SeedModelPaths> runLayoutModels(const std::string& dir, int fold, const std::vector<int>& models) {
  std::vector<SeedModelPaths> seeds;
  for (int m : models)
    seeds.push_back({dir + "/fold0/model" + std::to_string(m),
                     dir + "/fold" + std::to_string(fold) + "/model" + std::to_string(m)});
  return seeds;
}

std::unique_ptr<Model> Model::openRunLayout(const std::vector<SeedModelPaths>& paths,
                                            const ConversionSettings& conversion) {
  if (paths.empty()) fatal("no seed model to explain with\n");
  std::unique_ptr<Model> model(new Model());
  Impl& d = *model->impl_;
  d.manifest.conversion = conversion;
  for (const SeedModelPaths& path : paths) {
    const std::string optionsPath = path.optionsDir + "/myOptions";
    Seed seed;
    seed.dir = path.modelDir;
    seed.options = optionsOf(readWholeFile(optionsPath));
    // The targets are scaled back with the range of the model that predicts them.
    const std::string boundPath = seed.dir + "/bound";
    std::istringstream bound(readWholeFile(boundPath));
    seed.bounds = initBound(bound, boundPath);
    if (seed.bounds.size() < 6)
      fatal(boundPath + " holds " + std::to_string(seed.bounds.size()) + " values: 6 are needed\n");
    checkBounds(seed.bounds, boundPath);
    {
      NullStream quiet;
      const ConsoleRedirect redirect(quiet);
      Tarnel layout(nullptr, seed.options, 0, seed.dir, 1);
      seed.epochs = layout.readModelNames(kKeptEpochs);
      layout.checkWeightPairs(seed.epochs);
      if (d.seeds.empty()) {
        // The outputs as the first seed model has them; names from its targets file.
        d.manifest.options.ONN_OUTPUTS_NUMBER = seed.options.ONN_OUTPUTS_NUMBER;
        d.manifest.options.classification = seed.options.classification;
        layout.readTargetNames();
        if (layout.targetCount() > 1)
          for (int t = 0; t < layout.targetCount(); ++t) d.manifest.targetSources.push_back(layout.targetName(t));
        if (!d.manifest.targetSources.empty()) d.manifest.targetSource = d.manifest.targetSources[0];
      }
    }
    for (const std::string& epoch : seed.epochs)
      seed.weights.emplace_back(readWholeFile(seed.dir + "/ONN" + epoch), readWholeFile(seed.dir + "/MNN" + epoch));
    SeedModel recorded;
    recorded.seed = seed.options.seed;
    d.manifest.models.push_back(recorded);
    if (d.seeds.empty()) d.manifest.bounds = seed.bounds;
    d.seeds.push_back(std::move(seed));
  }
  d.finishLoading();
  return model;
}

Model::~Model() {
  // The networks' destructor has its own console line.
  NullStream quiet;
  const ConsoleRedirect redirect(quiet);
  // Destroyed explicitly while the redirect is in force. Left to itself, the member would be
  // destroyed after this body, when the console is already restored.
  impl_.reset();
}

const Manifest& Model::manifest() const { return impl_->manifest; }

int Model::seedModels() const { return static_cast<int>(impl_->seeds.size()); }

const std::vector<std::pair<std::string, std::string>>& Model::files() const { return impl_->files; }

const IntervalCalibration* Model::intervals(int target) const {
  const auto& all = impl_->intervals;
  return target >= 0 && static_cast<std::size_t>(target) < all.size() ? all[static_cast<std::size_t>(target)].get()
                                                                       : nullptr;
}

bool Model::calibratedProbabilities() const { return !impl_->probabilities.empty(); }

int Model::targets() const { return impl_->manifest.targets(); }

const std::vector<std::string>& Model::targetNames() const { return impl_->targetNames; }

bool Model::classification() const { return impl_->manifest.classification(); }

const ApplicabilityDomain* Model::domain() const { return impl_->domain.get(); }

void Model::keepDescriptors() { impl_->descriptors = true; }
void Model::keepLearnedDescriptors() { impl_->learned = true; }
bool Model::needsSmiles() const { return impl_->anyTrees() != nullptr; }

// Decides where logP comes from and throws for a combination the model cannot serve. Empty means
// it is computed with RDKit. A column named by the caller replaces the recorded one, but only for
// a model that was trained with a logP column.
std::string Model::inputLogPSource(const std::string& format, const std::string& logPColumn) const {
  const ConversionSettings& c = impl_->manifest.conversion;
  if (c.inputFormat == "dataset" && format != "dataset")
    fatal("the model was trained on a data set file, whose conversion is not recorded: give a data set file, or "
          "train the model from the CSV or SD file\n");
  if (!logPColumn.empty() && c.logPSource.empty())
    fatal("the model computed logP with RDKit (Crippen); it cannot take logP from the column " + logPColumn + "\n");
  const std::string logP = logPColumn.empty() ? c.logPSource : logPColumn;
  if (format == "smiles" && !logP.empty())
    fatal("the model takes logP from the column " + logP + ", which a SMILES file does not have\n");
  return logP;
}

std::unique_ptr<Molecule> Model::convert(SourceRecord& source, long index, std::string& status) const {
  return moleculeFromSource(source, impl_->manifest.conversion.record, index, status);
}

std::vector<std::unique_ptr<Molecule>> Model::convertTexts(const std::vector<MoleculeText>& molecules,
                                                           const std::vector<double>& logP,
                                                           std::vector<std::string>& statuses,
                                                           std::vector<InputExamination>* examined,
                                                           std::vector<std::uint64_t>* fingerprints,
                                                           std::vector<std::string>* smiles) const {
  const std::string logPSource = inputLogPSource("molecules", "");
  if (!logPSource.empty() && logP.size() != molecules.size())
    fatal("the model takes logP from the column " + logPSource + ": give one logP per molecule\n");
  std::vector<std::unique_ptr<Molecule>> out(molecules.size());
  statuses.assign(molecules.size(), "ok");
  if (smiles != nullptr) smiles->assign(molecules.size(), "");
  NullStream quiet;  // the data set reader's progress text
  const ConsoleRedirect redirect(quiet);
  RdkitLogCapture log;
  for (std::size_t i = 0; i < molecules.size(); ++i) {
    const long row = static_cast<long>(i);
    SourceRecord source = sourceOfText(molecules[i], row, log);
    // NaN and infinities as no value, which the converter refuses with its own reason.
    if (!logPSource.empty()) source.logP = std::isfinite(logP[i]) ? shortestDecimal(logP[i]) : "";
    if (examined != nullptr) {
      std::uint64_t* bits = nullptr;
      if (fingerprints != nullptr) {
        fingerprints->resize((i + 1) * kMorganWords, 0);
        bits = fingerprints->data() + i * kMorganWords;
      }
      examined->push_back(source.mol ? examineInput(*source.mol, bits) : InputExamination());
    }
    if (smiles != nullptr) (*smiles)[i] = source.smiles;
    out[i] = convert(source, row, statuses[i]);
    if (out[i]) statuses[i] = "ok";
  }
  return out;
}

// For molecules that come as finished records and skip the conversion: reports a form the model's
// training molecules did not have. Empty means no such difference was found. Each check runs only
// when the model's conversion excluded that form.
std::string Model::recordRefusal(const Molecule& molecule) const {
  const RecordSettings& r = impl_->manifest.conversion.record;
  static const int hydrogen = Molecule::translateU("H");
  const int n = static_cast<int>(molecule.nodes.size());
  if (!r.explicitH)
    for (int i = 0; i < n; ++i)
      if (molecule.nodes[i]->atomCode == hydrogen)
        return "the record holds hydrogen atoms; the model's molecules were converted without explicit hydrogens";
  if (!r.aromatic)
    for (int a = 0; a < n; ++a)
      for (int b = a + 1; b < n; ++b)
        if (molecule.bondTypes[a][b] == 4)
          return "the record holds aromatic bonds; the model's molecules were converted with alternating bonds";
  return "";
}

// Without SMILES a model with a trees head gives each molecule a status instead of a prediction;
// needsSmiles tells callers beforehand.
void Model::predict(Molecule* const* molecules, int count, int threads, MoleculePrediction* out) const {
  predict(molecules, nullptr, count, threads, out);
}

void Model::predict(Molecule* const* molecules, const std::string* smiles, int count, int threads,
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
    // With at least one set loaded the batch can still run, on as many threads as there are sets.
    if (d.sets.empty()) throw;
  }
  // Thread t uses set t alone, and each block writes only its own stretch of out, so blocks need
  // no lock for their results.
  tarnel::forEachBlock(n, kBlock, static_cast<int>(d.sets.size()), [&d, molecules, smiles, out](int t, std::size_t begin, std::size_t end) {
    d.predictBlock(*d.sets[static_cast<std::size_t>(t)], molecules + begin, smiles != nullptr ? smiles + begin : nullptr,
                   static_cast<int>(end - begin), out + begin);
  });
}

// Molecules that convert are packed together for predict, and where leads each result back to its
// input. If the first of three fails, where is {1, 2} and out[0] keeps the reason for the failure.
std::vector<MoleculePrediction> Model::predictSmiles(const std::vector<std::string>& smiles,
                                                     const std::vector<double>& logP, int threads) const {
  std::vector<MoleculeText> texts;
  for (const std::string& s : smiles) texts.push_back({s, false});
  std::vector<std::string> statuses;
  const std::vector<std::unique_ptr<Molecule>> molecules = convertTexts(texts, logP, statuses);
  std::vector<MoleculePrediction> out(smiles.size());
  std::vector<Molecule*> ready;
  // Packed in step with ready, because predict expects the SMILES of molecule j at index j.
  std::vector<std::string> readySmiles;
  std::vector<std::size_t> where;
  for (std::size_t i = 0; i < molecules.size(); ++i)
    if (molecules[i]) {
      ready.push_back(molecules[i].get());
      readySmiles.push_back(smiles[i]);
      where.push_back(i);
    } else {
      out[i].status = statuses[i];
    }
  std::vector<MoleculePrediction> predicted(ready.size());
  predict(ready.data(), readySmiles.data(), static_cast<int>(ready.size()), threads, predicted.data());
  for (std::size_t j = 0; j < ready.size(); ++j) out[where[j]] = std::move(predicted[j]);
  return out;
}

std::vector<ExplainedMolecule> Model::explain(Molecule* const* molecules, int count, int panels,
                                              double tolerance, int target) const {
  return explain(molecules, nullptr, count, panels, tolerance, target);
}

std::vector<ExplainedMolecule> Model::explain(Molecule* const* molecules, const std::string* smiles, int count,
                                              int panels, double tolerance, int target) const {
  Impl& d = *impl_;
  if (target < 0 || target >= targets())
    fatal("the model has no target " + std::to_string(target) + " (it has " + std::to_string(targets()) + ")\n");
  const std::lock_guard<std::mutex> hold(d.running);
  NullStream quiet;
  const ConsoleRedirect redirect(quiet);
  std::vector<ExplainedMolecule> out(static_cast<std::size_t>(count));
  std::vector<std::vector<MoleculeContributions>> perSeed(out.size());
  const NetworkSet& set = *d.sets[0];
  std::vector<double> raw;
  for (std::size_t i = 0; i < out.size(); ++i) {
    const std::string why = d.addDescriptorInputs(*molecules[i], smiles != nullptr ? smiles + i : nullptr, raw);
    if (!why.empty()) out[i].status = why;
  }
  for (std::size_t k = 0; k < d.seeds.size(); ++k) {
    std::vector<Molecule*> fit;
    std::vector<std::size_t> where;
    for (std::size_t i = 0; i < out.size(); ++i) {
      if (!out[i].ok()) continue;
      const std::string why = d.refusal(*molecules[i], k);
      if (!why.empty()) {
        out[i].status = why;
        continue;
      }
      fit.push_back(molecules[i]);
      where.push_back(i);
    }
    if (fit.empty()) continue;
    std::vector<Tarnel*> kept;
    for (const std::unique_ptr<Tarnel>& network : set.epochs[k]) kept.push_back(network.get());
    const std::vector<MoleculeContributions> explained =
        explainLoadedModels(kept, fit.data(), static_cast<int>(fit.size()), d.seeds[k].bounds, panels, tolerance, target);
    for (std::size_t j = 0; j < fit.size(); ++j) perSeed[where[j]].push_back(explained[j]);
  }
  for (std::size_t i = 0; i < out.size(); ++i) {
    if (!out[i].ok()) continue;
    out[i].result = meanOverEnsembles(perSeed[i]);
    out[i].seeds = std::move(perSeed[i]);
    // As in prediction: a number past the doubles' range explains nothing.
    const char* why = !std::isfinite(out[i].result.mean.prediction) ? "the prediction is not a finite number"
                      : perSeed[i].size() > 1 && !std::isfinite(out[i].result.spread)
                          ? "the spread is not a finite number"
                          : nullptr;
    if (why != nullptr) {
      out[i].status = why;
      out[i].result = MoleculeContributions();
      out[i].seeds.clear();
    }
  }
  return out;
}

}  // namespace tarnel
