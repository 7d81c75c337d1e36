#pragma once
// An RDKit molecule built from a data set record as the molecule reader holds
// it: atom i of the record is atom i of the result, with its element, charge
// and radical, and the record's bonds. Used to draw molecules that come
// without a SMILES (or whose conversion settings are not known).

#include <memory>

#include <GraphMol/RWMol.h>

class Molecule;  // the core's molecule

namespace tarnel {

// Sanitised where RDKit accepts the structure (else left as read), with fresh
// 2D coordinates when asked. Symbols outside RDKit's periodic table become
// dummy atoms.
std::unique_ptr<RDKit::RWMol> recordToRdkit(const Molecule& molecule, bool coordinates = true);

// The molecule's canonical SMILES (hydrogens the record lists as atoms left
// implicit); "" when RDKit cannot write one.
std::string recordSmiles(const Molecule& molecule);

}  // namespace tarnel
