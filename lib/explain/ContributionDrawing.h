#pragma once
// A molecule drawn by RDKit with each atom coloured by its contribution to a
// prediction: a diverging scale centred on zero (blue raises the predicted
// value, red lowers it, white adds nothing), a colour bar with the units
// below the molecule and the prediction in the caption.

#include <string>
#include <vector>

#include <GraphMol/MolDraw2D/MolDraw2DHelpers.h>
#include <GraphMol/ROMol.h>

namespace tarnel {

struct ContributionPicture {
  std::vector<double> contributions;  // per atom of the molecule to draw
  // |contribution| drawn at full colour; 0: the largest |contribution| here.
  double fullScale = 0.0;
  std::string caption;  // e.g. "paracetamol: predicted -1.03 ± 0.21"
  std::string units;    // of the contributions, e.g. "log S (mol/L)"
  // Hydrogens drawn as atoms of their own, or their contributions added to
  // their heavy atom and the hydrogens left implicit (the usual picture).
  bool foldHydrogens = true;
  int width = 500, height = 440;
};

// The colour of a contribution: white at 0, the blue end at +fullScale and
// beyond, the red end at -fullScale and below.
RDKit::DrawColour contributionColour(double value, double fullScale);

// The heavy atom a hydrogen bonded to one heavy atom folds onto; any other
// atom (a hydrogen alone or bonded only to hydrogens too) is its own.
unsigned foldsOnto(const RDKit::ROMol& mol, unsigned atom);

// Each hydrogen's contribution moved onto the heavy atom it is bonded to (a
// hydrogen alone or bonded only to hydrogens keeps its own); hydrogens get 0.
std::vector<double> foldedOntoHeavyAtoms(const RDKit::ROMol& mol, const std::vector<double>& contributions);

// The picture as SVG text. Throws Fatal when the contributions do not match
// the molecule's atoms.
std::string drawContributionsSvg(const RDKit::ROMol& mol, const ContributionPicture& picture);
// The same picture as PNG bytes (RDKit's Cairo drawer); empty when this RDKit
// has no Cairo support.
std::string drawContributionsPng(const RDKit::ROMol& mol, const ContributionPicture& picture);

}  // namespace tarnel
