/*
 * Examines a copy of a parsed molecule for features the model ignores, and words the status
 * messages from what it found. examineInput's flags and fragment count feed okStatus for predicted
 * molecules and refusalStatus for refused ones.
 */
#include "InputExamination.h"

#include <GraphMol/MolOps.h>
#include <GraphMol/RWMol.h>

#include <exception>

#include "MoleculeFeatures.h"

namespace tarnel {

InputExamination examineInput(const RDKit::ROMol& parsed, std::uint64_t* fingerprint) {
  InputExamination e;
  try {
    RDKit::RWMol mol(parsed);
    RDKit::MolOps::sanitizeMol(mol);
    e.sanitized = true;
    // Cleaning and forcing are both on, so chiral tags on atoms that are no real stereo centres
    // are removed before the loop looks at them.
    RDKit::MolOps::assignStereochemistry(mol, true, true);
    for (const RDKit::Atom* atom : mol.atoms()) {
      const RDKit::Atom::ChiralType tag = atom->getChiralTag();
      if (tag == RDKit::Atom::CHI_TETRAHEDRAL_CW || tag == RDKit::Atom::CHI_TETRAHEDRAL_CCW) e.stereo = true;
      if (atom->getIsotope() != 0) e.isotopes = true;
    }
    // STEREONONE and STEREOANY come first in RDKit's enumeration, so a larger value means a
    // specified geometry.
    for (const RDKit::Bond* bond : mol.bonds())
      if (bond->getStereo() > RDKit::Bond::STEREOANY) e.stereo = true;
    e.fragments = static_cast<int>(RDKit::MolOps::getMolFrags(mol).size());
    if (fingerprint != nullptr) morganBits(mol, fingerprint);
  } catch (const std::exception&) {
    // Also reached when a step after sanitisation throws, so true promises that the fingerprint,
    // if asked for, was filled.
    e.sanitized = false;
  }
  return e;
}

std::string okStatus(const InputExamination& e) {
  std::string s = "ok";
  if (e.stereo) s += "; stereo ignored";
  if (e.isotopes) s += "; isotopes ignored";
  return s;
}

std::string refusalStatus(const std::string& reason, const InputExamination& e, bool modelKeepsLargestFragment) {
  // The vocabulary refusal is recognised by its wording, so that phrase must stay the same where
  // the reason is made.
  if (e.fragments < 2 || modelKeepsLargestFragment || reason.find("not in the model's vocabulary") == std::string::npos)
    return reason;
  return reason + " (the molecule has " + std::to_string(e.fragments) +
         " fragments: a model trained with --standardize largest-fragment predicts the largest alone)";
}

}  // namespace tarnel
