/*
 * Turns one RDKit molecule into fixed-length runs of numbers in memory the caller provides: packed
 * fingerprint bits, hashed counts and a row of descriptors. makeNames() and descriptors() go
 * through the same blocks in the same order, so position i of the row belongs to name i; a block
 * added or moved in one has to change in the other too. The property registry and the name list
 * are built on first use and shared by later calls.
 */
#include "MoleculeFeatures.h"

#include <GraphMol/Descriptors/MQN.h>
#include <GraphMol/Descriptors/MolSurf.h>
#include <GraphMol/Descriptors/Property.h>
#include <GraphMol/Fingerprints/MorganFingerprints.h>
#include <GraphMol/ROMol.h>
#include <DataStructs/ExplicitBitVect.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

namespace tarnel {
namespace {

constexpr int kMqnCount = 42;
constexpr int kSlogPBins = 12, kSmrBins = 10, kPeoeBins = 14;

// Constructing the registry registers RDKit's properties once; a function
// static is initialised once even when several threads get here together.
const RDKit::Descriptors::Properties& properties() {
  static const RDKit::Descriptors::Properties all;
  return all;
}

std::vector<std::string> makeNames() {
  std::vector<std::string> names = properties().getPropertyNames();
  for (int i = 1; i <= kMqnCount; ++i) names.push_back("MQN" + std::to_string(i));
  for (int i = 1; i <= kSlogPBins; ++i) names.push_back("SlogP_VSA" + std::to_string(i));
  for (int i = 1; i <= kSmrBins; ++i) names.push_back("SMR_VSA" + std::to_string(i));
  for (int i = 1; i <= kPeoeBins; ++i) names.push_back("PEOE_VSA" + std::to_string(i));
  return names;
}

// Writes exactly `expected` values whatever the vector's length: missing ones become NaN and
// surplus ones are dropped, so the next block still starts where its names do. With 42 expected
// and 40 given, to[40] and to[41] are NaN and the result is to + 42.
template <class T>
double* copyOut(const std::vector<T>& from, std::size_t expected, double* to) {
  for (std::size_t i = 0; i < expected; ++i)
    to[i] = i < from.size() ? static_cast<double>(from[i]) : std::numeric_limits<double>::quiet_NaN();
  return to + expected;
}

}  // namespace

void morganBits(const RDKit::ROMol& mol, std::uint64_t* words) {
  std::fill(words, words + kMorganWords, std::uint64_t{0});
  const std::unique_ptr<ExplicitBitVect> fp(
      RDKit::MorganFingerprints::getFingerprintAsBitVect(mol, kMorganRadius, kMorganBits));
  // Bit 70 lands in word 1 as bit 6. The shifted one must be 64 bits wide, as i % 64 goes up to
  // 63.
  for (unsigned i = 0; i < static_cast<unsigned>(kMorganBits); ++i)
    if (fp->getBit(i)) words[i / 64] |= std::uint64_t{1} << (i % 64);
}

void morganCounts(const RDKit::ROMol& mol, double* counts, int size) {
  std::fill(counts, counts + size, 0.0);
  const std::unique_ptr<RDKit::SparseIntVect<std::uint32_t>> fp(
      RDKit::MorganFingerprints::getHashedFingerprint(mol, kMorganRadius,
                                                      static_cast<unsigned>(size)));
  // Slots without an entry keep the 0.0 of the fill above.
  for (const auto& [slot, count] : fp->getNonzeroElements())
    counts[slot % static_cast<std::uint32_t>(size)] += count;
}

const std::vector<std::string>& descriptorNames() {
  static const std::vector<std::string> names = makeNames();
  return names;
}

void descriptors(const RDKit::ROMol& mol, double* values) {
  const std::size_t registered = properties().getPropertyNames().size();
  double* at = copyOut(properties().computeProperties(mol), registered, values);
  at = copyOut(RDKit::Descriptors::calcMQNs(mol), kMqnCount, at);
  at = copyOut(RDKit::Descriptors::calcSlogP_VSA(mol), kSlogPBins, at);
  at = copyOut(RDKit::Descriptors::calcSMR_VSA(mol), kSmrBins, at);
  copyOut(RDKit::Descriptors::calcPEOE_VSA(mol), kPeoeBins, at);
}

}  // namespace tarnel
