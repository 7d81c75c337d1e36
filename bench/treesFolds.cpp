// Boosted trees alone on a table of SMILES and measured values, scored by
// nested folds, to choose the trees' settings and features without touching
// the folds that are reported. The molecules go into K outer folds (random or
// by Bemis-Murcko scaffold); inside each outer training part one inner fold,
// made the same way, is held out (the f-th in outer fold f). The inner score (pooled over the K inner
// test folds) is the one settings are chosen on; --outer also trains on each
// whole outer training part and scores its outer test fold. Training stops
// early on a tenth of the training molecules, as a model's trees head does.
// With --network M the same folds train model directories instead (M seed
// networks of the default options with the trees head, treesFeatures 1) and
// the networks alone, the trees alone and blends of the two are scored. With
// learned=1 as well, the directories give each seed model its own trees
// over its network's learned descriptor too (treesLearned), and the same
// run scores three kinds of trees beside the same networks: the one head of
// today's directories, one head per seed model without the descriptor
// (only the trees' seed differs: bagging), and the per-seed trees with it
// (and those two trees' mean beside the networks: head+learned).
//
// Usage: treesFolds CSV --smiles COL --target COL [--target COL ...]
//          [--task regression|classification] [--split random|scaffold]
//          [--folds K] [--outer] [--cache FILE] [--network M --work DIR] [key=value ...]
// Keys: rate depth rounds colsample subsample minchild lambda threads loss refit seed
// (the trees; loss 0 squared, 1 absolute, 2 pseudo-Huber error; refit 1 trains again on all the
// training molecules for the rounds the tenth chose), descriptors extra estate autocorr (0|1: RDKit's 2D
// descriptors, the wider set, the E-state descriptors, the autocorrelations) morgan (0, 1024 or 2048 count slots) and
// learned (0|1, with --network).
// Prints one line: the settings, the inner and outer scores, seconds per booster.

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <GraphMol/ROMol.h>
#include <GraphMol/SmilesParse/SmilesParse.h>

#include "CsvReader.h"
#include "EndpointScores.h"
#include "GroupFolds.h"
#include "Model.h"
#include "MoleculeFeatures.h"
#include "MoleculeToRecord.h"
#include "RdkitLog.h"
#include "Scaffold.h"
#include "SplitMix64.h"
#include "TargetTrees.h"
#include "TrainModels.h"
#include "TreesHead.h"
#include "ValidationSplit.h"

using namespace tarnel;

namespace {

constexpr int kMorganStored = 2048;
constexpr std::uint64_t kFoldSeed = 20240611;

[[noreturn]] void fail(const std::string& message) {
  std::cerr << "treesFolds: " << message << "\n";
  std::exit(1);
}

struct Table {
  std::vector<std::string> smiles;
  std::vector<float> labels;  // rows * targets, NaN where not measured
  int targets = 0;
  int rows() const { return static_cast<int>(smiles.size()); }
};

Table readTable(const std::string& path, const std::string& smilesCol, const std::vector<std::string>& targetCols) {
  std::ifstream in(path);
  if (!in) fail("cannot read " + path);
  CsvReader reader(in);
  CsvRow row;
  if (!reader.readRow(row)) fail(path + " is empty");
  const auto column = [&](const std::string& name) {
    for (std::size_t i = 0; i < row.fields.size(); ++i)
      if (row.fields[i] == name) return i;
    fail(path + " has no column " + name);
  };
  const std::size_t s = column(smilesCol);
  std::vector<std::size_t> t;
  for (const std::string& c : targetCols) t.push_back(column(c));
  Table table;
  table.targets = static_cast<int>(t.size());
  while (reader.readRow(row)) {
    std::vector<float> y;
    bool any = false;
    for (std::size_t c : t) {
      const std::string& cell = c < row.fields.size() ? row.fields[c] : std::string();
      y.push_back(cell.empty() ? NAN : std::stof(cell));
      any = any || !cell.empty();
    }
    if (!any || s >= row.fields.size()) continue;
    table.smiles.push_back(row.fields[s]);
    table.labels.insert(table.labels.end(), y.begin(), y.end());
  }
  return table;
}

// Every feature group of every molecule: descriptors, extra, E-state, autocorrelations, 2048 Morgan counts.
int storedColumns() {
  return static_cast<int>(descriptorNames().size() + extraDescriptorNames().size()) + kEStateCount +
         kAutocorrelationCount + kMorganStored;
}

std::vector<float> computeFeatures(const Table& table, std::vector<std::string>& scaffolds) {
  const int cols = storedColumns();
  std::vector<float> out(static_cast<std::size_t>(table.rows()) * cols, NAN);
  std::vector<double> row(static_cast<std::size_t>(cols));
  const RdkitLogPause quiet;
  scaffolds.assign(table.smiles.size(), "");
  for (int i = 0; i < table.rows(); ++i) {
    std::unique_ptr<RDKit::ROMol> mol;
    try {
      mol.reset(RDKit::SmilesToMol(table.smiles[i]));
    } catch (const std::exception&) {
      mol.reset();
    }
    if (!mol) {
      scaffolds[i] = "?" + table.smiles[i];  // unreadable: a group of its own
      continue;
    }
    scaffolds[i] = murckoScaffold(*mol);
    double* at = row.data();
    descriptors(*mol, at);
    at += descriptorNames().size();
    extraDescriptors(*mol, at);
    at += extraDescriptorNames().size();
    estateDescriptors(*mol, at);
    at += kEStateCount;
    autocorrelations(*mol, at);
    at += kAutocorrelationCount;
    morganCounts(*mol, at, kMorganStored);
    for (int c = 0; c < cols; ++c)
      out[static_cast<std::size_t>(i) * cols + c] = std::isfinite(row[c]) ? static_cast<float>(row[c]) : NAN;
  }
  return out;
}

// The features and scaffolds, from the cache file when it holds this table's.
std::vector<float> features(const Table& table, const std::string& cache, std::vector<std::string>& scaffolds) {
  const std::size_t size = static_cast<std::size_t>(table.rows()) * storedColumns();
  if (!cache.empty() && std::filesystem::exists(cache)) {
    std::ifstream in(cache, std::ios::binary);
    std::vector<float> v(size);
    in.read(reinterpret_cast<char*>(v.data()), static_cast<std::streamsize>(size * sizeof(float)));
    std::string line;
    std::getline(in, line);
    scaffolds.clear();
    while (std::getline(in, line)) scaffolds.push_back(line);
    if (in.eof() && static_cast<int>(scaffolds.size()) == table.rows()) return v;
    std::cerr << "treesFolds: " << cache << " is not this table's; computing the features again\n";
  }
  std::vector<float> v = computeFeatures(table, scaffolds);
  if (!cache.empty()) {
    std::ofstream out(cache, std::ios::binary);
    out.write(reinterpret_cast<const char*>(v.data()), static_cast<std::streamsize>(size * sizeof(float)));
    out << "\n";
    for (const std::string& s : scaffolds) out << s << "\n";
  }
  return v;
}

// Fold of each of the given molecules: shuffled round robin, or scaffolds together.
std::vector<int> folds(const std::vector<int>& members, const std::vector<std::string>& scaffolds, bool byScaffold,
                       int k) {
  if (byScaffold) {
    std::vector<std::string> keys;
    for (int m : members) keys.push_back(scaffolds[m]);
    return groupFolds(keys, k);
  }
  std::vector<int> order(members.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = static_cast<int>(i);
  SplitMix64 gen(kFoldSeed);
  shuffleInPlace(order, gen);
  std::vector<int> fold(members.size());
  for (std::size_t i = 0; i < order.size(); ++i) fold[order[i]] = static_cast<int>(i) % k;
  return fold;
}

struct Columns {
  std::vector<int> direct;  // stored columns taken as they are
  int morganFolded = 0;     // 1024: the stored 2048 slots folded in two (slot mod 1024)
};

Columns chooseColumns(std::map<std::string, double>& s) {
  Columns c;
  int at = 0;
  const auto group = [&](int size, bool take) {
    for (int i = 0; i < size; ++i)
      if (take) c.direct.push_back(at + i);
    at += size;
  };
  group(static_cast<int>(descriptorNames().size()), s["descriptors"] != 0);
  group(static_cast<int>(extraDescriptorNames().size()), s["extra"] != 0);
  group(kEStateCount, s["estate"] != 0);
  group(kAutocorrelationCount, s["autocorr"] != 0);
  const int morgan = static_cast<int>(s["morgan"]);
  if (morgan == kMorganStored) group(kMorganStored, true);
  else if (morgan == kMorganStored / 2) c.morganFolded = morgan;
  else if (morgan != 0) fail("morgan takes 0, 1024 or 2048");
  return c;
}

TargetTable rows(const std::vector<int>& idx, const std::vector<float>& stored, const Columns& c, const Table& t) {
  const int width = storedColumns(), morganAt = width - kMorganStored;
  TargetTable out;
  out.rows = static_cast<int>(idx.size());
  out.cols = static_cast<int>(c.direct.size()) + c.morganFolded;
  out.targets = t.targets;
  for (int i : idx) {
    const float* r = stored.data() + static_cast<std::size_t>(i) * width;
    for (int col : c.direct) out.values.push_back(r[col]);
    for (int k = 0; k < c.morganFolded; ++k)
      out.values.push_back(r[morganAt + k] + r[morganAt + k + c.morganFolded]);
    for (int k = 0; k < t.targets; ++k) out.labels.push_back(t.labels[static_cast<std::size_t>(i) * t.targets + k]);
  }
  return out;
}

// Pooled predictions of test molecules, per target (and the networks' beside
// the trees', with --network; with learned=1 also the one head's and the
// bagged heads', and `predicted` holds the per-seed learned trees').
struct Pool {
  std::vector<std::vector<double>> measured, predicted, network, head, bagged;
  explicit Pool(int targets) : measured(targets), predicted(targets), network(targets), head(targets), bagged(targets) {}
  // The pool with these trees' predictions as the trees'.
  Pool with(const std::vector<std::vector<double>> Pool::*trees) const {
    Pool out = *this;
    out.predicted = this->*trees;
    return out;
  }
  // The pool whose trees are the mean of the one head and the per-seed learned trees.
  Pool headAndLearned() const {
    Pool out = *this;
    for (std::size_t k = 0; k < predicted.size(); ++k)
      for (std::size_t i = 0; i < predicted[k].size(); ++i) out.predicted[k][i] = 0.5 * (head[k][i] + predicted[k][i]);
    return out;
  }
};

// The pool with the trees' share w of each blend (0: the networks alone).
Pool blended(const Pool& pool, double w) {
  Pool out = pool;
  for (std::size_t k = 0; k < pool.measured.size(); ++k)
    for (std::size_t i = 0; i < pool.predicted[k].size(); ++i)
      out.predicted[k][i] = w * pool.predicted[k][i] + (1 - w) * pool.network[k][i];
  return out;
}

std::string score(const Pool& pool, bool classification) {
  double a = 0, b = 0;
  for (std::size_t k = 0; k < pool.measured.size(); ++k) {
    if (classification) {
      const ClassificationScores s = classificationScores(pool.measured[k], pool.predicted[k]);
      a += s.auroc, b += s.auprc;
    } else {
      const RegressionScores s = regressionScores(pool.measured[k], pool.predicted[k]);
      a += s.mae, b += s.rmse;
    }
  }
  const double n = static_cast<double>(pool.measured.size());
  char text[96];
  std::snprintf(text, sizeof text, classification ? "AUROC %.4f AUPRC %.4f" : "MAE %.4f RMSE %.4f", a / n, b / n);
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  std::string csv, smilesCol, task = "regression", split = "random", cache;
  std::vector<std::string> targetCols;
  int k = 5, networkModels = 0;
  std::string work;
  bool outer = false;
  std::map<std::string, double> s = {{"rate", 0.05},    {"depth", 6},       {"rounds", 2000}, {"colsample", 0.5},
                                     {"subsample", 0.8}, {"minchild", 1},    {"lambda", 1},    {"threads", 1},  {"loss", 0},
                                     {"descriptors", 1}, {"extra", 0},       {"autocorr", 0},  {"morgan", 1024},
                                     {"estate", 0},      {"refit", 0},     {"seed", 1},
                                     {"learned", 0}};
  std::vector<std::string> settingsText;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    const auto value = [&]() -> std::string {
      if (i + 1 >= argc) fail(a + " needs a value");
      return argv[++i];
    };
    if (a == "--smiles") smilesCol = value();
    else if (a == "--target") targetCols.push_back(value());
    else if (a == "--task") task = value();
    else if (a == "--split") split = value();
    else if (a == "--folds") k = std::stoi(value());
    else if (a == "--cache") cache = value();
    else if (a == "--outer") outer = true;
    else if (a == "--network") networkModels = std::stoi(value());
    else if (a == "--work") work = value();
    else if (a.find('=') != std::string::npos && s.count(a.substr(0, a.find('='))) != 0) {
      s[a.substr(0, a.find('='))] = std::stod(a.substr(a.find('=') + 1));
      settingsText.push_back(a);
    } else if (csv.empty() && a[0] != '-') csv = a;
    else fail("unknown argument " + a);
  }
  if (csv.empty() || smilesCol.empty() || targetCols.empty())
    fail("usage: treesFolds CSV --smiles COL --target COL [--target COL ...] [--task regression|classification] "
         "[--split random|scaffold] [--folds K] [--outer] [--cache FILE] [key=value ...]");
  if (task != "regression" && task != "classification") fail("--task takes regression or classification");
  if (split != "random" && split != "scaffold") fail("--split takes random or scaffold");
  if (k < 2) fail("--folds takes 2 or more");
  if (networkModels > 0 && work.empty()) fail("--network needs --work DIR for the model directories");
  const bool classification = task == "classification", byScaffold = split == "scaffold";

  const Table table = readTable(csv, smilesCol, targetCols);
  std::vector<std::string> scaffolds;
  const std::vector<float> stored = features(table, cache, scaffolds);
  const Columns columns = chooseColumns(s);

  TreeSettings settings;
  settings.classification = classification;
  settings.learningRate = s["rate"];
  settings.maxDepth = static_cast<int>(s["depth"]);
  settings.maxRounds = static_cast<int>(s["rounds"]);
  settings.columnSample = s["colsample"];
  settings.subsample = s["subsample"];
  settings.minChildWeight = s["minchild"];
  settings.lambda = s["lambda"];
  settings.threads = static_cast<int>(s["threads"]);
  settings.loss = static_cast<TreeSettings::Loss>(static_cast<int>(s["loss"]));
  settings.refit = s["refit"] != 0;
  settings.seed = static_cast<int>(s["seed"]);

  const bool learned = s["learned"] != 0;
  if (learned && networkModels == 0) fail("learned=1 needs --network M");
  double seconds = 0, headSeconds = 0, baggedSeconds = 0;
  int boosters = 0, runs = 0;
  // Model directories of the default options with the trees head on `train`;
  // their networks' and trees' predictions of `test` go to the pool.
  const auto runNetwork = [&](const std::vector<int>& train, const std::vector<int>& test, Pool& pool) {
    std::vector<std::string> smiles;
    std::vector<std::vector<double>> labels(static_cast<std::size_t>(table.targets));
    for (int i : train) {
      smiles.push_back(table.smiles[i]);
      for (int j = 0; j < table.targets; ++j)
        labels[j].push_back(table.labels[static_cast<std::size_t>(i) * table.targets + j]);
    }
    std::vector<std::string> skippedRows;
    const TrainingTable part =
        tableFromSmiles(smiles, labels, targetCols, {}, RecordSettings(), &skippedRows, classification);
    if (part.molecules() == 0) fail("no molecule of " + std::to_string(smiles.size()) + " converts: " + (skippedRows.empty() ? std::string() : skippedRows[0]));
    TrainSettings ts;
    ts.options = defaultTrainOptions();
    ts.options.classification = classification ? 1 : 0;
    ts.options.treesHead = 1;
    ts.options.treesFeatures = 1;
    ts.options.treesLearned = learned ? 1 : 0;
    ts.models = networkModels;
    ts.threads = settings.threads;
    ts.intervals = ts.domain = false;
    Manifest description;
    description.programVersion = "treesFolds";
    description.commandLine = "treesFolds";
    description.input = csv;
    description.targetSource = targetCols[0];
    const std::string dir = work + "/run" + std::to_string(runs++);
    std::filesystem::remove_all(dir);
    const auto start = std::chrono::steady_clock::now();
    trainModelDirectory(part, ts, description, dir);
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    boosters += table.targets;
    std::vector<std::string> testSmiles;
    for (int i : test) testSmiles.push_back(table.smiles[i]);
    const std::vector<MoleculePrediction> out = Model(dir).predictSmiles(testSmiles, {}, settings.threads);
    // The one head of today's directories and one per seed model without the
    // learned descriptor, on the directory's own training and validation molecules.
    std::vector<double> headValues, baggedValues;
    if (learned) {
      std::vector<int> kept;  // the input row of each molecule of `part`
      for (std::size_t r = 0; r < part.statuses.size(); ++r)
        if (part.statuses[r] == "ok") kept.push_back(train[r]);
      const TrainValidation tv = splitValidation(part.molecules(), ts.validationShare, ts.splitSeed);
      const auto smilesOf = [&](const std::vector<int>& positions) {
        std::vector<std::string> list;
        for (int p : positions) list.push_back(table.smiles[kept[p]]);
        return list;
      };
      const auto targetsOf = [&](const std::vector<int>& positions) {
        std::vector<double> values;
        for (int p : positions)
          for (int j = 0; j < table.targets; ++j)
            values.push_back(table.labels[static_cast<std::size_t>(kept[p]) * table.targets + j]);
        return values;
      };
      TreesHead::Task headTask;
      headTask.targets = table.targets;
      headTask.classification = classification;
      headTask.wider = true;
      const std::vector<float> testFeatures = treeFeatures(testSmiles, true);
      for (int m = 0; m < networkModels; ++m) {
        headTask.seed = ts.options.seed + m;
        const auto begin = std::chrono::steady_clock::now();
        const TreesHead head = TreesHead::train(smilesOf(tv.train), targetsOf(tv.train), smilesOf(tv.validation),
                                                targetsOf(tv.validation), headTask);
        (m == 0 ? headSeconds : baggedSeconds) += std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
        const std::vector<double> p = head.predict(testFeatures);
        if (m == 0) headValues = p;
        baggedValues.resize(p.size(), 0.0);
        for (std::size_t i = 0; i < p.size(); ++i) baggedValues[i] += p[i] / networkModels;
      }
      baggedSeconds += headSeconds;
    }
    for (std::size_t r = 0; r < test.size(); ++r) {
      if (!out[r].ok()) continue;
      for (int j = 0; j < table.targets; ++j) {
        pool.measured[j].push_back(table.labels[static_cast<std::size_t>(test[r]) * table.targets + j]);
        pool.predicted[j].push_back(out[r].treesValues[j]);
        pool.network[j].push_back(out[r].networks[j]);
        if (learned) {
          pool.head[j].push_back(headValues[r * static_cast<std::size_t>(table.targets) + static_cast<std::size_t>(j)]);
          pool.bagged[j].push_back(baggedValues[r * static_cast<std::size_t>(table.targets) + static_cast<std::size_t>(j)]);
        }
      }
    }
  };
  // Trains on `train` (a tenth of it validating) and adds the predictions of `test` to the pool.
  const auto run = [&](const std::vector<int>& train, const std::vector<int>& test, Pool& pool) {
    const TrainValidation tv = splitValidation(static_cast<int>(train.size()), 0.1, 1);
    std::vector<int> fit, validate;
    for (int p : tv.train) fit.push_back(train[p]);
    for (int p : tv.validation) validate.push_back(train[p]);
    const auto start = std::chrono::steady_clock::now();
    const TargetTrees model = TargetTrees::train(rows(fit, stored, columns, table), rows(validate, stored, columns, table),
                                                 settings);
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    boosters += table.targets;
    const TargetTable t = rows(test, stored, columns, table);
    const std::vector<double> p = model.predict(t.values.data(), t.rows, t.cols);
    for (int r = 0; r < t.rows; ++r)
      for (int j = 0; j < table.targets; ++j) {
        pool.measured[j].push_back(t.labels[static_cast<std::size_t>(r) * table.targets + j]);
        pool.predicted[j].push_back(p[static_cast<std::size_t>(r) * table.targets + j]);
      }
  };

  std::vector<int> everyone(static_cast<std::size_t>(table.rows()));
  for (int i = 0; i < table.rows(); ++i) everyone[i] = i;
  const std::vector<int> outerFold = folds(everyone, scaffolds, byScaffold, k);
  Pool inner(table.targets), outerPool(table.targets);
  for (int f = 0; f < k; ++f) {
    std::vector<int> train, test;
    for (int i = 0; i < table.rows(); ++i) (outerFold[i] == f ? test : train).push_back(i);
    const std::vector<int> innerFold = folds(train, scaffolds, byScaffold, k);
    std::vector<int> innerTrain, innerTest;
    // The inner test fold turns with the outer one: scaffold folds put the
    // largest scaffold (often the acyclic molecules) into fold 0.
    for (std::size_t j = 0; j < train.size(); ++j) (innerFold[j] == f ? innerTest : innerTrain).push_back(train[j]);
    const auto either = [&](const std::vector<int>& a, const std::vector<int>& b, Pool& pool) {
      if (networkModels > 0) runNetwork(a, b, pool);
      else run(a, b, pool);
    };
    either(innerTrain, innerTest, inner);
    if (outer) either(train, test, outerPool);
  }
  std::printf("%s %s %s", std::filesystem::path(csv).filename().c_str(), split.c_str(), task.c_str());
  for (const std::string& t : settingsText) std::printf(" %s", t.c_str());
  if (learned) {
    std::printf(" | networks %s", score(blended(inner, 0.0), classification).c_str());
    if (outer) std::printf(" outer %s", score(blended(outerPool, 0.0), classification).c_str());
    const std::pair<const char*, std::vector<std::vector<double>> Pool::*> kinds[] = {
        {"head", &Pool::head}, {"bagged", &Pool::bagged}, {"learned", &Pool::predicted}};
    for (const auto& [name, trees] : kinds)
      for (const double w : {0.5, 0.75, 1.0}) {
        std::printf(" | %s w%.2f %s", name, w, score(blended(inner.with(trees), w), classification).c_str());
        if (outer) std::printf(" outer %s", score(blended(outerPool.with(trees), w), classification).c_str());
      }
    for (const double w : {0.5, 0.75, 1.0}) {
      std::printf(" | head+learned w%.2f %s", w, score(blended(inner.headAndLearned(), w), classification).c_str());
      if (outer) std::printf(" outer %s", score(blended(outerPool.headAndLearned(), w), classification).c_str());
    }
    std::printf(" | %.1f s/model directory with treesLearned, %.1f s/head, %.1f s/bagged heads\n",
                seconds / runs, headSeconds / runs, baggedSeconds / runs);
    return 0;
  }
  if (networkModels > 0) {
    for (const double w : {0.0, 0.5, 0.7, 0.8, 1.0}) {
      std::printf(" | inner w%.1f %s", w, score(blended(inner, w), classification).c_str());
      if (outer) std::printf(" outer %s", score(blended(outerPool, w), classification).c_str());
    }
  } else {
    std::printf(" | inner %s", score(inner, classification).c_str());
    if (outer) std::printf(" | outer %s", score(outerPool, classification).c_str());
  }
  std::printf(networkModels > 0 ? " | %.1f s/model directory per target\n" : " | %.1f s/booster\n",
              seconds / boosters);
  return 0;
}
