// The applicability domain's cost per predicted molecule, by part, on one
// thread: examining the input (a sanitised copy, stereo and isotopes, the
// Morgan fingerprint), the largest similarity to the training fingerprints,
// and the mean distance to the 5 nearest training descriptors. Training
// molecules: the SMILES of a CSV (AqSolDB's are about 10000); queries: those of
// another (ESOL's), repeated to the count asked for; the descriptors are
// seeded pseudo-random vectors of the default state size, as the search's
// cost does not depend on their values.
// Usage: domainBench TRAINING.csv SMILES_COLUMN QUERIES.csv SMILES_COLUMN [COUNT]

#include <GraphMol/RWMol.h>

#include <ctime>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "ApplicabilityDomain.h"
#include "CsvSource.h"
#include "InputExamination.h"
#include "MoleculeFeatures.h"
#include "RdkitLog.h"

using namespace tarnel;

namespace {

// The thread's own CPU time: on a shared machine wall time also counts the others' work.
double cpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

std::vector<std::unique_ptr<RDKit::RWMol>> readMolecules(const std::string& path, const std::string& column) {
  std::ifstream in(path, std::ios::binary);
  CsvColumns columns;
  columns.smiles = column;
  CsvSource csv(in, path, columns, ',');
  std::vector<std::unique_ptr<RDKit::RWMol>> out;
  SourceRecord r;
  while (csv.next(r))
    if (r.mol) out.push_back(std::move(r.mol));
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5) {
    std::cerr << "usage: domainBench TRAINING.csv SMILES_COLUMN QUERIES.csv SMILES_COLUMN [COUNT]\n";
    return 1;
  }
  const RdkitLogPause pause;
  const int count = argc > 5 ? std::stoi(argv[5]) : 100000;
  constexpr int kLength = 20;
  std::mt19937_64 random(1);
  std::normal_distribution<double> normal;
  const auto randomDescriptor = [&](std::vector<double>& d) {
    for (double& v : d) v = normal(random);
  };

  ApplicabilityDomain domain(kLength);
  std::vector<std::uint64_t> bits(kMorganWords);
  std::vector<double> descriptor(kLength);
  for (const auto& mol : readMolecules(argv[1], argv[2])) {
    if (!examineInput(*mol, bits.data()).sanitized) continue;
    randomDescriptor(descriptor);
    domain.add(bits.data(), descriptor.data());
  }
  domain.setThresholds({0.3}, {5.0});
  const std::vector<std::unique_ptr<RDKit::RWMol>> queries = readMolecules(argv[3], argv[4]);
  if (queries.empty() || domain.molecules() == 0) {
    std::cerr << "no molecules\n";
    return 1;
  }

  std::vector<std::vector<std::uint64_t>> fingerprints(queries.size(), std::vector<std::uint64_t>(kMorganWords));
  std::vector<std::vector<double>> descriptors(64, std::vector<double>(kLength));
  for (auto& d : descriptors) randomDescriptor(d);

  double start = cpuSeconds();
  for (int i = 0; i < count; ++i) {
    const std::size_t q = static_cast<std::size_t>(i) % queries.size();
    examineInput(*queries[q], fingerprints[q].data());
  }
  const double examine = cpuSeconds() - start;
  double sink = 0;
  start = cpuSeconds();
  for (int i = 0; i < count; ++i) sink += domain.check(fingerprints[static_cast<std::size_t>(i) % queries.size()].data(),
                                                       descriptors[static_cast<std::size_t>(i) % 64].data()).similarity;
  const double both = cpuSeconds() - start;
  start = cpuSeconds();
  for (int i = 0; i < count; ++i) sink += domain.check(nullptr, descriptors[static_cast<std::size_t>(i) % 64].data()).distance;
  const double distanceOnly = cpuSeconds() - start;

  const double perMolecule = 1e6 / count;
  std::printf("%d queries (%zu distinct) against %d training molecules, one thread, CPU time\n", count, queries.size(),
              domain.molecules());
  std::printf("examine the input (sanitise, stereo, isotopes, fingerprint): %8.1f us per molecule\n", examine * perMolecule);
  std::printf("largest similarity to the training fingerprints:            %8.1f us per molecule\n",
              (both - distanceOnly) * perMolecule);
  std::printf("mean distance to the 5 nearest training descriptors:        %8.1f us per molecule\n",
              distanceOnly * perMolecule);
  std::printf("the domain check in all:                                     %8.1f us per molecule (checksum %.3f)\n",
              (examine + both) * perMolecule, sink);
  return 0;
}
