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
    path = argv[i + 1];
  }
  return path;
}

void writePredictionTable(const std::string& path, const std::vector<Molecule*>& molecules,
                          const std::vector<double>& predictions, const std::vector<double>& spread) {
  AtomicFile file(path);
  if (!file.isOpen()) fatal("CANNOT OPEN OUTPUT FILE " + path + "\n");
  std::ostream& out = file.stream();
  out << "position,label,prediction,spread\n";
  for (size_t i = 0; i < molecules.size(); ++i) {
    out << i << ',' << csvQuoted(molecules[i]->token) << ',' << predictions[i] << ',';
    if (!std::isnan(spread[i])) out << spread[i];
    out << '\n';
  }
  file.commit();
}
