#pragma once
// Whole-molecule features computed by RDKit, beside what the graph network
// learns: Morgan fingerprints (radius 2) as bits, for similarity to the
// training molecules, and as hashed counts, with RDKit's 2D descriptors, as
// inputs of models over the whole molecule. The same molecule always gives
// the same values; nothing here depends on 2D or 3D coordinates.

#include <cstdint>
#include <string>
#include <vector>

namespace RDKit {
class ROMol;
}

namespace tarnel {

constexpr int kMorganRadius = 2;
constexpr int kMorganBits = 2048;
constexpr int kMorganWords = kMorganBits / 64;

// kMorganWords words, bit i of the fingerprint in word i / 64, bit i % 64.
void morganBits(const RDKit::ROMol& mol, std::uint64_t* words);

// Counts of the molecule's radius-2 environments hashed into `size` slots.
void morganCounts(const RDKit::ROMol& mol, double* counts, int size);

// Names of the 2D descriptors, in the order descriptors() writes them:
// RDKit's registered properties (weights, counts, TPSA, Crippen, chi and
// kappa indices, ...), the 42 MQN counts and the VSA bins (SlogP, SMR, PEOE).
const std::vector<std::string>& descriptorNames();
// descriptorNames().size() values; NaN where RDKit cannot compute one.
void descriptors(const RDKit::ROMol& mol, double* values);

// More 2D descriptors, beside those: the 8 BCUT2D eigenvalues, the extremes
// of the Gasteiger charges (largest, smallest, largest and smallest magnitude)
// and the counts of 86 functional groups (RDKit's fr_ descriptors).
const std::vector<std::string>& extraDescriptorNames();
void extraDescriptors(const RDKit::ROMol& mol, double* values);

// The atoms' electrotopological states (Kier-Hall E-state indices) as
// RDKit's descriptors of them: the largest and smallest index and the largest
// and smallest magnitude, the atoms' Labute surface areas summed in 11 bins of
// their index (EState_VSA1-11) and their indices summed in 10 bins of their
// area (VSA_EState1-10).
constexpr int kEStateCount = 25;
const std::vector<std::string>& estateDescriptorNames();
void estateDescriptors(const RDKit::ROMol& mol, double* values);

// RDKit's 2D autocorrelations of atom properties over bond distances.
constexpr int kAutocorrelationCount = 192;
void autocorrelations(const RDKit::ROMol& mol, double* values);

}  // namespace tarnel
