/*
 * Checks and reshapes one RDKit molecule in place, then copies its atoms and bonds into a Record.
 * The molecule passes through a size limit, sanitising, the chosen standardisation steps, logP,
 * the hydrogen and Kekule forms, the reader's limits and the layout, and the copy comes last. A
 * refusal at one stage ends the conversion and travels up as text, so an empty string means
 * success at each level. The text form of the standardisation steps is written and read here too,
 * and both directions must use the same names.
 */
#include "MoleculeToRecord.h"

#include <algorithm>
#include <memory>

#include <GraphMol/Depictor/RDDepictor.h>
#include <GraphMol/Descriptors/Crippen.h>
#include <GraphMol/MolOps.h>
#include <GraphMol/MolStandardize/Charge.h>
#include <GraphMol/MolStandardize/Fragment.h>
#include <GraphMol/MolStandardize/MolStandardize.h>
#include <GraphMol/PeriodicTable.h>
#include <GraphMol/SmilesParse/SmilesParse.h>
#include <GraphMol/SmilesParse/SmilesWrite.h>
#include <GraphMol/SanitException.h>

#include "ConversionLimit.h"
#include "Graph.h"
#include "Molecule.h"

namespace {

// Whether the molecule reader's element table holds the symbol (the reader
// refuses any other).
bool readerKnows(const std::string& symbol) {
  // The table ends at the first code that gives null, so an unknown symbol costs one walk over all
  // the codes.
  for (int code = 0; Molecule::atomCodeSymbol(code) != nullptr; ++code)
    if (symbol == Molecule::atomCodeSymbol(code)) return true;
  return false;
}

// Connection-table radical codes: 2 doublet (one unpaired electron), 3 triplet.
int radicalCode(unsigned int electrons) {
  // Past zero only the parity counts: 1 or 3 electrons give 2, while 2 or 4 give 3.
  if (electrons == 0) return 0;
  return electrons % 2 == 1 ? 2 : 3;
}

// Replaces mol by the result of one standardisation step (which returns a new molecule).
template <typename Step>
std::string applyStep(RDKit::RWMol& mol, const char* name, Step step) {
  // A step that throws or returns null leaves mol as it was, because mol is emptied only after the
  // result has been checked.
  try {
    std::unique_ptr<RDKit::ROMol> result(step(mol));
    if (!result) return std::string("RDKit's ") + name + " gave no molecule";
    // RDKit's move assignment drops the old atoms and bonds without freeing
    // them, so the molecule is emptied first.
    mol.clear();
    // The step returns a plain ROMol, so an editable copy is built from it and moved into mol; the
    // unique_ptr frees the original.
    mol = RDKit::RWMol(*result);
  } catch (const std::exception& e) {
    return std::string("RDKit's ") + name + " failed (" + e.what() + ")";
  }
  return "";
}

// Each step works on the result of the one before, and the first reason stops the rest. The order
// is fixed here, whatever order the user's text had. After a failure mol keeps the steps that had
// already succeeded.
std::string standardizeMolecule(RDKit::RWMol& mol, const StandardizeSteps& steps) {
  std::string why;
  if (steps.cleanup)
    why = applyStep(mol, "clean-up", [](const RDKit::RWMol& m) { return RDKit::MolStandardize::cleanup(m); });
  if (why.empty() && steps.largestFragment)
    why = applyStep(mol, "largest-fragment choice", [](const RDKit::RWMol& m) {
      RDKit::MolStandardize::LargestFragmentChooser chooser;
      return chooser.choose(m);
    });
  if (why.empty() && steps.neutralize)
    why = applyStep(mol, "neutralisation", [](const RDKit::RWMol& m) {
      RDKit::MolStandardize::Uncharger uncharger;
      return uncharger.uncharge(m);
    });
  // This step runs last because the others can still change the atoms. SMILES text holds no
  // positions, so the molecule comes back without a conformer, and moleculeToRecord then treats it
  // as one that had no coordinates.
  if (why.empty() && steps.canonicalOrder)
    // Through the canonical SMILES: atoms and bonds come back in one order
    // whatever order the input wrote them in.
    why = applyStep(mol, "canonical atom order",
                    [](const RDKit::RWMol& m) { return RDKit::SmilesToMol(RDKit::MolToSmiles(m)); });
  return why;
}

}  // namespace

std::string standardizeText(const StandardizeSteps& steps) {
  std::string text;
  // A comma goes in front of every name but the first: largestFragment with canonicalOrder gives
  // "largest-fragment,canonical-order".
  const auto add = [&text](bool on, const char* name) {
    if (on) text += (text.empty() ? "" : ",") + std::string(name);
  };
  add(steps.cleanup, "cleanup");
  add(steps.largestFragment, "largest-fragment");
  add(steps.neutralize, "neutralize");
  add(steps.canonicalOrder, "canonical-order");
  return text.empty() ? "none" : text;
}

// The flags are collected in a local copy, so steps keeps its old value when the text is refused.
bool parseStandardize(const std::string& text, StandardizeSteps& steps) {
  StandardizeSteps parsed;
  if (text == "none") {
    steps = parsed;
    return true;
  }
  std::size_t start = 0;
  // The test is <= so that an empty last piece is still looked at: "cleanup," has 8 characters,
  // start becomes 8, and the empty step matches no name. Empty text is refused in the same way,
  // while "cleanup" ends the loop with start 8 past size 7.
  while (start <= text.size()) {
    const std::size_t comma = std::min(text.find(',', start), text.size());
    const std::string step = text.substr(start, comma - start);
    bool* flag = step == "cleanup"            ? &parsed.cleanup
                 : step == "largest-fragment" ? &parsed.largestFragment
                 : step == "neutralize"       ? &parsed.neutralize
                 : step == "canonical-order"  ? &parsed.canonicalOrder
                                              : nullptr;
    // A step named twice is refused, as is "none" inside a list.
    if (flag == nullptr || *flag) return false;
    *flag = true;
    start = comma + 1;
  }
  steps = parsed;
  return true;
}

// Changes mol in place. A refused bond type is found after the atoms have been stored, so record
// is meaningful only when the returned string is empty.
std::string moleculeToRecord(RDKit::RWMol& mol, const RecordSettings& settings, bool computeLogP,
                             double& logP, Record& record, bool coordinates) {
  // Sanitising and drawing grow faster than the atoms.
  if (mol.getNumHeavyAtoms() > static_cast<unsigned int>(maxConvertedAtoms))
    return std::to_string(mol.getNumHeavyAtoms()) + " atoms, more than " + conversionLimitText();
  try {
    RDKit::MolOps::sanitizeMol(mol);
  } catch (const std::exception& e) {
    return std::string("RDKit cannot sanitise it (") + e.what() + ")";
  }
  if (settings.standardize.any()) {
    const std::string why = standardizeMolecule(mol, settings.standardize);
    if (!why.empty()) return why;
  }
  // Crippen contributions are defined on the aromatic form with all hydrogens,
  // so logP comes before hydrogens or aromaticity change.
  if (computeLogP) {
    // RDKit computes both values in one call; the refractivity is dropped.
    double molarRefractivity = 0;
    RDKit::Descriptors::calcCrippenDescriptors(mol, logP, molarRefractivity);
  }
  // Read after standardising, which may have dropped the conformer, and before addHs, which gives
  // new hydrogens computed positions only when the other atoms have some.
  const bool hadCoordinates = mol.getNumConformers() > 0;
  if (settings.explicitH)
    RDKit::MolOps::addHs(mol, false, hadCoordinates);
  else
    RDKit::MolOps::removeHs(mol);  // keeps hydrogens that carry an isotope, among others
  if (!settings.aromatic) {
    // The true argument also clears the aromatic flags, so the bonds are left as plain single and
    // double ones for the copy below.
    try {
      RDKit::MolOps::Kekulize(mol, true);
    } catch (const std::exception& e) {
      return std::string("RDKit cannot kekulise it (") + e.what() + ")";
    }
  }

  // These limits count what the record will hold, hydrogens included: ethanol counts as 3 atoms in
  // the check at the top, but as 9 here with explicitH.
  const unsigned int n = mol.getNumAtoms();
  if (n == 0) return "no atoms";
  if (n > static_cast<unsigned int>(Molecule::maxAtoms))
    return std::to_string(n) + " atoms, more than the reader's limit of " + std::to_string(Molecule::maxAtoms);
  if (mol.getNumBonds() > static_cast<unsigned int>(Molecule::maxBonds))
    return std::to_string(mol.getNumBonds()) + " bonds, more than the reader's limit of " +
           std::to_string(Molecule::maxBonds);
  for (const RDKit::Atom* atom : mol.atoms()) {
    if (!readerKnows(atom->getSymbol()))
      return "element " + atom->getSymbol() + " is not in the reader's element table";
    if (atom->getDegree() > static_cast<unsigned int>(Graph::maxNeighbours))
      return "atom " + std::to_string(atom->getIdx() + 1) + " has more than " +
             std::to_string(Graph::maxNeighbours) + " neighbours";
  }
  // Runs after the checks, so no layout is made for a molecule that is refused. Positions from the
  // input are kept.
  if (!hadCoordinates && coordinates) RDDepict::compute2DCoords(mol);
  const RDKit::Conformer* conformer = mol.getNumConformers() > 0 ? &mol.getConformer() : nullptr;

  record.atoms.clear();
  record.bonds.clear();
  record.atoms.reserve(n);
  const RDKit::PeriodicTable* table = RDKit::PeriodicTable::getTable();
  // Atoms are stored in index order, because the bonds below refer to them by position.
  for (const RDKit::Atom* atom : mol.atoms()) {
    RecordAtom a;
    if (conformer != nullptr) {
      const RDGeom::Point3D& p = conformer->getAtomPos(atom->getIdx());
      a.x = p.x;
      a.y = p.y;
      a.z = p.z;
    }
    a.symbol = atom->getSymbol();
    // Isotope 0 means none was given. Otherwise the difference is from the most common isotope:
    // deuterium gives 2 - 1 = 1.
    if (atom->getIsotope() != 0)
      a.massDiff = static_cast<int>(atom->getIsotope()) - table->getMostCommonIsotope(atom->getAtomicNum());
    a.charge = atom->getFormalCharge();
    a.radical = radicalCode(atom->getNumRadicalElectrons());
    record.atoms.push_back(a);
  }
  for (const RDKit::Bond* bond : mol.bonds()) {
    RecordBond b;
    // RDKit counts atoms from 0 and the record from 1, so a bond between atoms 0 and 1 is stored
    // as 1 and 2.
    b.first = static_cast<int>(bond->getBeginAtomIdx()) + 1;
    b.second = static_cast<int>(bond->getEndAtomIdx()) + 1;
    if (settings.aromatic && bond->getIsAromatic()) {
      b.type = 4;
    } else {
      switch (bond->getBondType()) {
        case RDKit::Bond::SINGLE:
        case RDKit::Bond::DATIVE:  // a single bond whose electrons come from one side
          b.type = 1;
          break;
        case RDKit::Bond::DOUBLE: b.type = 2; break;
        case RDKit::Bond::TRIPLE: b.type = 3; break;
        case RDKit::Bond::AROMATIC: b.type = 4; break;
        // Other bond types are refused rather than stored as a similar one, which would change the
        // molecule.
        default:
          return "bond " + std::to_string(b.first) + "-" + std::to_string(b.second) +
                 " has a type the data set format cannot hold";
      }
    }
    record.bonds.push_back(b);
  }
  return "";
}
