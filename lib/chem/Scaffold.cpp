/*
 * Reduces a molecule to its scaffold with RDKit and writes that as SMILES; a null or atomless
 * result gives the empty string.
 */
#include "Scaffold.h"

#include <GraphMol/ChemTransforms/ChemTransforms.h>
#include <GraphMol/ROMol.h>
#include <GraphMol/SmilesParse/SmilesWrite.h>

#include <memory>

namespace tarnel {

std::string murckoScaffold(const RDKit::ROMol& mol) {
  const std::unique_ptr<RDKit::ROMol> scaffold(RDKit::MurckoDecompose(mol));
  if (!scaffold || scaffold->getNumAtoms() == 0) return "";
  return RDKit::MolToSmiles(*scaffold);
}

}  // namespace tarnel
