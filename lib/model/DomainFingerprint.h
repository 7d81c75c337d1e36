#pragma once
// The fingerprint the applicability domain compares: Morgan radius 2 bits of
// the molecule as its input gave it (before standardisation and hydrogens),
// the same for training and prediction (examineInput's).

#include <cstdint>
#include <string>

namespace RDKit {
class ROMol;
}

namespace tarnel {

// Of a parsed, not yet sanitised molecule (it is sanitised in a copy); false,
// words untouched, when RDKit cannot sanitise it. kMorganWords words.
bool parsedFingerprint(const RDKit::ROMol& parsed, std::uint64_t* words);
// Of a SMILES; false when it cannot be parsed or sanitised.
bool smilesFingerprint(const std::string& smiles, std::uint64_t* words);

}  // namespace tarnel
