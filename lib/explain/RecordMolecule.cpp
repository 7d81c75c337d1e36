/*
 * Rebuilds an RDKit molecule from the program's own record, for drawing or for writing SMILES.
 * Atoms are added in node order and bonds from the bond type matrix, then RDKit sanitises the
 * result; a molecule it refuses is still returned. recordSmiles uses the same conversion without
 * coordinates.
 */
#include "RecordMolecule.h"

#include <GraphMol/Depictor/RDDepictor.h>
#include <GraphMol/MolOps.h>
#include <GraphMol/PeriodicTable.h>
#include <GraphMol/SmilesParse/SmilesWrite.h>

#include "Molecule.h"
#include "RdkitLog.h"

namespace tarnel {

namespace {

int atomicNumber(const char* symbol) {
  // Atomic number 0 is RDKit's dummy atom, so an unknown symbol still takes its place and later
  // atoms keep their indices.
  if (symbol == nullptr) return 0;
  try {
    return RDKit::PeriodicTable::getTable()->getAtomicNumber(symbol);
  } catch (const std::exception&) {
    return 0;  // a pseudo-atom code of the reader
  }
}

RDKit::Bond::BondType bondType(int type) {
  switch (type) {
    case 2: return RDKit::Bond::DOUBLE;
    case 3: return RDKit::Bond::TRIPLE;
    case 4: return RDKit::Bond::AROMATIC;
    default: return RDKit::Bond::SINGLE;
  }
}

}  // namespace

std::unique_ptr<RDKit::RWMol> recordToRdkit(const Molecule& molecule, bool coordinates) {
  const RdkitLogCapture quiet;  // a refused sanitisation is not the user's error here
  auto mol = std::make_unique<RDKit::RWMol>();
  const int n = static_cast<int>(molecule.nodes.size());
  for (int i = 0; i < n; ++i) {
    const Node& node = *molecule.nodes[i];
    RDKit::Atom atom(atomicNumber(Molecule::atomCodeSymbol(node.atomCode)));
    atom.setFormalCharge(node.charge);
    // Code 2 gives one unpaired electron, any other positive code two.
    if (node.radical > 0) atom.setNumRadicalElectrons(node.radical == 2 ? 1 : 2);
    // Hydrogens the record leaves out are implicit; one it lists is its own atom.
    mol->addAtom(&atom, true, false);
  }
  for (int a = 0; a < n; ++a)
    for (int b = a + 1; b < n; ++b) {
      // Only b > a is read, so each bond is added once.
      const int type = molecule.bondTypes[a][b];
      if (type <= 0) continue;
      mol->addBond(static_cast<unsigned>(a), static_cast<unsigned>(b), bondType(type));
      if (type == 4) {
        // RDKit keeps the aromatic flags apart from the bond type, so the bond and both its atoms
        // need them set.
        RDKit::Bond* bond = mol->getBondBetweenAtoms(static_cast<unsigned>(a), static_cast<unsigned>(b));
        bond->setIsAromatic(true);
        mol->getAtomWithIdx(static_cast<unsigned>(a))->setIsAromatic(true);
        mol->getAtomWithIdx(static_cast<unsigned>(b))->setIsAromatic(true);
      }
    }
  try {
    RDKit::MolOps::sanitizeMol(*mol);
  } catch (const std::exception&) {
    // Non-strict, so that odd valences do not throw again.
    mol->updatePropertyCache(false);  // drawn as read
  }
  if (coordinates) RDDepict::compute2DCoords(*mol);
  return mol;
}

std::string recordSmiles(const Molecule& molecule) {
  const RdkitLogCapture quiet;
  try {
    const auto mol = recordToRdkit(molecule, false);
    // Listed hydrogens become implicit, giving the usual short SMILES.
    RDKit::MolOps::removeHs(*mol);
    return RDKit::MolToSmiles(*mol);
  } catch (const std::exception&) {
    return "";
  }
}

}  // namespace tarnel
