#pragma once
// A count of a SMILES string's atoms from its text alone, so that a molecule
// too large for the data set reader is refused before the chemistry library
// spends minutes on it (its stereo perception grows faster than the atoms).

#include <string>

namespace tarnel {

// The atoms the SMILES names other than hydrogens: every organic-subset
// symbol and every bracket atom that is not a hydrogen. Hydrogens are left
// out because they may be removed, so the result never exceeds the heavy
// atoms of the parsed molecule.
long smilesHeavyAtomCount(const std::string& smiles);

}  // namespace tarnel
