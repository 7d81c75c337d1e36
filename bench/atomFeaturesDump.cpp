// Prints the atom inputs the core computes for every atom of a data set file,
// one line per atom: record, atom (0-based), bonded heavy neighbours,
// hydrogens, charge, ring member, aromatic. bench/atom_inputs_agreement.py
// compares them with RDKit's. Usage: atomFeaturesDump DATA_FILE
#include <fstream>
#include <iostream>
#include <sstream>

#include "AtomFeatures.h"
#include "DataSet.h"
#include "General.h"
#include "benchSupport.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: atomFeaturesDump DATA_FILE\n";
    return 1;
  }
  try {
    const auto data = benchSupport::readDataSetFile(argv[1]);
    for (int m = 0; m < data->numMolecules; ++m) {
      const AtomFeatures f(*data->molecules[m]);
      for (size_t i = 0; i < f.degree.size(); ++i)
        std::cout << m << '\t' << i << '\t' << f.degree[i] << '\t' << f.hydrogens[i] << '\t' << f.charge[i]
                  << '\t' << f.inRing[i] << '\t' << f.aromatic[i] << '\n';
    }
  } catch (const Fatal& e) {
    std::cerr << e.message();
    return 1;
  }
  return 0;
}
