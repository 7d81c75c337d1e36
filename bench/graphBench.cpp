// Time of one molecule pass's orientation (orderGraph, loadNeighbours, unloadGraph) over a
// data set. Usage: graphBench [data set file] [repetitions]
#include <chrono>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "DataSet.h"
#include "General.h"
#include "Graph.h"

int main(int argc, char** argv) {
  const std::string path = argc > 1 ? argv[1] : "data/esol.dat";
  const int repetitions = argc > 2 ? std::stoi(argv[2]) : 20;
  std::ifstream file(path);
  if (!file) {
    std::cerr << "cannot open " << path << "\n";
    return 1;
  }
  try {
    std::ostringstream progress;
    // While the data set loads, std::cout writes into a string buffer, which keeps loading
    // messages out of the report. The old buffer goes back before the results are printed.
    auto* saved = std::cout.rdbuf(progress.rdbuf());
    DataSet data(file, 1, path);
    std::cout.rdbuf(saved);
    long atoms = 0, checksum = 0;
    const auto start = std::chrono::steady_clock::now();
    for (int rep = 0; rep < repetitions; ++rep)
      for (const auto& m : data.molecules) {
        Graph& g = *m->graph;
        g.orderGraph();
        g.loadNeighbours();
        // Summing one value per orientation and printing the total gives the timed work a visible
        // result, so the optimizer cannot drop it. It is read before unloadGraph.
        checksum += g.num_children[0][0];
        atoms += g.numNodes;
        g.unloadGraph();
      }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // One pass is one molecule in one repetition: 20 repetitions over 1000 molecules make 20000
    // passes, and 0.5 s for them prints as 25 us.
    const double passes = static_cast<double>(repetitions) * data.numMolecules;
    std::cout << "molecules " << data.numMolecules << ", passes " << passes << ", mean atoms "
              << static_cast<double>(atoms) / passes << "\n"
              << "orientation per molecule pass: " << seconds / passes * 1e6 << " us (checksum " << checksum << ")\n";
  } catch (const Fatal& e) {
    std::cerr << e.message();
    return 1;
  }
  return 0;
}
