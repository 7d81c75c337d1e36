/*
 * Finds the output path on the command line and writes the predictions as a CSV table, one row per
 * molecule.
 */
#include "predictionTable.h"

#include <cmath>

#include "AtomicFile.h"
#include "General.h"
#include "Molecule.h"
#include "mainPredict.h"

std::string parseOutputTable(int argc, char** argv) {
  std::string path;
  for (int i = 1; i < argc; ++i) {
    if (std::string(argv[i]) != "-o") continue;
    if (i + 1 >= argc) fatal(predictUsage);
    // The scan goes on after a match, so the last of several -o flags wins.
    path = argv[i + 1];
  }
  return path;
}

void writePredictionTable(const std::string& path, const std::vector<Molecule*>& molecules,
                          const std::vector<double>& predictions, const std::vector<double>& spread,
                          const std::vector<std::string>& names) {
  AtomicFile file(path);
  if (!file.isOpen()) fatal("CANNOT OPEN OUTPUT FILE " + path + "\n");
  std::ostream& out = file.stream();
  const size_t K = names.empty() ? 1 : names.size();
  out << "position,label";
  if (names.empty()) out << ",prediction,spread";
  for (const std::string& name : names) out << ',' << csvQuoted("prediction_" + name) << ',' << csvQuoted("spread_" + name);
  out << '\n';
  for (size_t i = 0; i < molecules.size(); ++i) {
    out << i << ',' << csvQuoted(molecules[i]->token);
    for (size_t k = 0; k < K; ++k) {
      // Values lie molecule by molecule: with K = 2, the second target of molecule 3 is at 3 * 2 +
      // 1 = 7. Both vectors must hold molecules.size() * K values, as the index is not checked.
      out << ',' << predictions[i * K + k] << ',';
      if (!std::isnan(spread[i * K + k])) out << spread[i * K + k];
    }
    out << '\n';
  }
  file.commit();
}
