#pragma once
// Whether a trained model can take a molecule: every element in its
// vocabulary, and, unless children are summed per bond type, no atom with more
// children than the model has slots. Shared by prediction and explanation so
// both accept and refuse the same molecules with the same reasons.

#include <string>
#include <vector>

#include "Molecule.h"

namespace tarnel {

// Why the model cannot take the molecule, or "" when it can. `vocabularyCodes`
// are the atom codes of the model's elements.
std::string unfitReason(Molecule& molecule, const std::vector<int>& vocabularyCodes, int maxChildren, bool childSums);

}  // namespace tarnel
