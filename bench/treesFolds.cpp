// Trees alone, and blended with the network, on the folds of a tarnel cv
// experiment made with a trees head: the same training, validation and test
// molecules, other tree settings or features. Prints one line of scores.
//
// Usage: treesFolds DIR [rate=R depth=D colsample=C subsample=S minchild=M lambda=L morgan=N descriptors=0|1]
// DIR: a tarnel cv experiment (its data/, test/cv/ and report/parts.csv).

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <GraphMol/ROMol.h>
#include <GraphMol/SmilesParse/SmilesParse.h>

#include "BoostedTrees.h"
#include "Console.h"
#include "DataSet.h"
#include "ListFile.h"
#include "MoleculeFeatures.h"
#include "NullStream.h"
#include "RdkitLog.h"
#include "TrainModels.h"

using namespace tarnel;

namespace {

// Splits one line at the commas outside quotes. Inside quotes a doubled quote stands for one, so
// "a,""b""",c gives the two fields a,"b" and c. The list starts with one empty field, so an empty
// line yields one field and a trailing comma yields an empty last one.
std::vector<std::string> splitCsv(const std::string& line) {
  std::vector<std::string> fields(1);
  bool quoted = false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (quoted) {
      if (c == '"' && i + 1 < line.size() && line[i + 1] == '"') fields.back() += '"', ++i;
      else if (c == '"') quoted = false;
      else fields.back() += c;
    } else if (c == '"') {
      quoted = true;
    } else if (c == ',') {
      fields.emplace_back();
    } else {
      fields.back() += c;
    }
  }
  return fields;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::cerr << "usage: treesFolds DIR [key=value ...]\n";
    return 1;
  }
  const std::string dir = argv[1];
  // The defaults also serve as the list of accepted keys: an argument whose key is not in this map
  // ends the run. Whole-number settings are held as doubles too and cast where they are used.
  std::map<std::string, double> s = {{"rate", 0.05}, {"depth", 6},  {"colsample", 0.5}, {"subsample", 0.8},
                                     {"minchild", 1}, {"lambda", 1}, {"morgan", 1024},   {"descriptors", 1}};
  for (int i = 2; i < argc; ++i) {
    const std::string a = argv[i];
    const std::size_t eq = a.find('=');
    if (eq == std::string::npos || s.count(a.substr(0, eq)) == 0) {
      std::cerr << "treesFolds: unknown setting " << a << "\n";
      return 1;
    }
    s[a.substr(0, eq)] = std::stod(a.substr(eq + 1));
  }
  std::string dataFile;
  for (const auto& entry : std::filesystem::directory_iterator(dir + "/data"))
    if (entry.path().extension() == ".dat") dataFile = entry.path().string();
  // Entry i of targets, smiles and the feature rows must describe the same molecule, since the
  // fold lists address all three by one index. The data set itself is released at the end of the
  // block; only the targets stay.
  std::vector<double> targets;
  {
    NullStream quiet;
    const ConsoleRedirect redirect(quiet);
    std::ifstream in(dataFile);
    DataSet data(in, 1, dataFile);
    for (Molecule* m : data.pointers()) targets.push_back(m->rawTarget);
  }
  std::vector<std::string> smiles;
  {
    std::ifstream in(dataFile + ".molecules.csv");
    std::string line;
    // Skips the header row. In the rows after it, at(2) throws if there is no third column.
    std::getline(in, line);
    while (std::getline(in, line)) smiles.push_back(splitCsv(line).at(2));
  }
  const int morgan = static_cast<int>(s["morgan"]);
  const int nd = s["descriptors"] != 0 ? static_cast<int>(descriptorNames().size()) : 0;
  const int cols = nd + morgan;
  // Row-major, one row per molecule, filled with NAN first. A SMILES that does not parse leaves
  // its row NAN instead of dropping it, which would shift the index of every later molecule.
  std::vector<float> features(smiles.size() * static_cast<std::size_t>(cols), NAN);
  {
    const RdkitLogPause quiet;
    std::vector<double> d(descriptorNames().size()), c(static_cast<std::size_t>(std::max(morgan, 1)));
    for (std::size_t i = 0; i < smiles.size(); ++i) {
      std::unique_ptr<RDKit::ROMol> mol(RDKit::SmilesToMol(smiles[i]));
      if (!mol) continue;
      // Descriptors fill the first nd columns and Morgan counts follow. With descriptors=0 and
      // morgan=1024, molecule 2 starts at element 2048 and its counts begin at column 0.
      float* row = features.data() + i * static_cast<std::size_t>(cols);
      if (nd > 0) {
        descriptors(*mol, d.data());
        // Infinite values become NAN as well, so the table has one marker for a value that is not
        // usable.
        for (int k = 0; k < nd; ++k) row[k] = std::isfinite(d[k]) ? static_cast<float>(d[k]) : NAN;
      }
      if (morgan > 0) {
        morganCounts(*mol, c.data(), morgan);
        for (int k = 0; k < morgan; ++k) row[nd + k] = static_cast<float>(c[k]);
      }
    }
  }
  std::map<int, double> network;
  {
    std::ifstream in(dir + "/report/parts.csv");
    std::string line;
    std::getline(in, line);
    while (std::getline(in, line)) {
      const std::vector<std::string> f = splitCsv(line);
      network[std::stoi(f[0])] = std::stod(f[2]);
    }
  }
  // Copies the chosen molecules' features and targets in the order of idx, so row j of the table
  // belongs to idx[j]. The scoring loop depends on this to pair predictions with molecules.
  const auto rows = [&](const std::vector<int>& idx) {
    FeatureTable t;
    t.rows = static_cast<int>(idx.size());
    t.cols = cols;
    for (int i : idx) {
      t.values.insert(t.values.end(), features.begin() + static_cast<long>(i) * cols,
                      features.begin() + static_cast<long>(i + 1) * cols);
      t.labels.push_back(static_cast<float>(targets[static_cast<std::size_t>(i)]));
    }
    return t;
  };
  const int n = static_cast<int>(smiles.size());
  TreeSettings settings;
  settings.learningRate = s["rate"];
  settings.maxDepth = static_cast<int>(s["depth"]);
  settings.columnSample = s["colsample"];
  settings.subsample = s["subsample"];
  settings.minChildWeight = s["minchild"];
  settings.lambda = s["lambda"];
  std::vector<double> measured, trees, net;
  double seconds = 0;
  int folds = 0;
  // Folds are numbered from 0 without gaps; the first number that has no test list ends the loop.
  for (int f = 0;; ++f) {
    const std::string fold = dir + "/test/cv/fold" + std::to_string(f) + "/";
    if (!std::filesystem::exists(fold + "test")) break;
    ++folds;
    const std::vector<int> test = readListFile(fold + "test", n);
    const auto start = std::chrono::steady_clock::now();
    // The validation molecules go in as a table of their own, apart from the training rows. Both
    // tables are built inside the timed span, so the reported seconds per model include reading
    // the lists and copying the features.
    const BoostedTrees model =
        BoostedTrees::train(rows(readListFile(fold + "train", n)), rows(readListFile(fold + "validation", n)), settings);
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const FeatureTable t = rows(test);
    const std::vector<double> p = model.predict(t.values.data(), t.rows, t.cols);
    // The three vectors grow together, so position i is the same prediction in each. A test
    // molecule without a network prediction makes at() throw.
    for (std::size_t j = 0; j < test.size(); ++j) {
      measured.push_back(targets[static_cast<std::size_t>(test[j])]);
      trees.push_back(p[j]);
      net.push_back(network.at(test[j]));
    }
  }
  // w is the trees' share of the blend and the network gets the rest. With w = 0.7, trees 2,
  // network 4 and measured 3, the blend is 2.6 and the error 0.4. The mean runs over the pooled
  // test molecules of the folds, so a larger fold counts for more.
  const auto mae = [&](double w) {
    double sum = 0;
    for (std::size_t i = 0; i < measured.size(); ++i) sum += std::abs(w * trees[i] + (1 - w) * net[i] - measured[i]);
    return sum / static_cast<double>(measured.size());
  };
  // Same blend and pooling as mae, but squaring makes large misses weigh more: errors of 1 and 3
  // give an MAE of 2 and an RMSE of about 2.236.
  const auto rmse = [&](double w) {
    double sum = 0;
    for (std::size_t i = 0; i < measured.size(); ++i) sum += std::pow(w * trees[i] + (1 - w) * net[i] - measured[i], 2);
    return std::sqrt(sum / static_cast<double>(measured.size()));
  };
  std::printf("%s", dir.c_str());
  for (int i = 2; i < argc; ++i) std::printf(" %s", argv[i]);
  std::printf(" | trees MAE %.3f RMSE %.3f | mean MAE %.3f RMSE %.3f | 0.7 trees MAE %.3f RMSE %.3f | %.1f s/model\n",
              mae(1), rmse(1), mae(0.5), rmse(0.5), mae(0.7), rmse(0.7), seconds / folds);
  return 0;
}
