#pragma once
// Turns a parsed molecule into the atoms and bonds of a data set record, in
// the form the molecule reader takes, or says why it cannot.

#include <string>

#include <GraphMol/RWMol.h>

#include "Record.h"

// Optional clean-up of each molecule before it is converted, in this order.
struct StandardizeSteps {
  bool cleanup = false;          // RDKit's standard clean-up (metal bonds, normalisation, reionisation)
  bool largestFragment = false;  // keep the largest fragment only (salts and solvents go)
  bool neutralize = false;       // neutralise charges where a hydrogen can be added or removed
  // Atoms in RDKit's canonical order: the model's numbers depend on the atom
  // order, so without it "CCO" and "OCC" get different predictions.
  bool canonicalOrder = false;
  bool any() const { return cleanup || largestFragment || neutralize || canonicalOrder; }
  bool operator==(const StandardizeSteps& o) const {
    return cleanup == o.cleanup && largestFragment == o.largestFragment && neutralize == o.neutralize &&
           canonicalOrder == o.canonicalOrder;
  }
};

// "none", or the steps joined by commas: "cleanup,largest-fragment,neutralize,canonical-order".
std::string standardizeText(const StandardizeSteps& steps);
// Reads that text (steps in any order, each once); false when it is not one.
bool parseStandardize(const std::string& text, StandardizeSteps& steps);

struct RecordSettings {
  bool explicitH = false;  // keep hydrogens as atoms (adds the implicit ones too)
  bool aromatic = false;   // aromatic bonds as type 4 instead of Kekule single/double
  StandardizeSteps standardize;
  bool operator==(const RecordSettings& o) const {
    return explicitH == o.explicitH && aromatic == o.aromatic && standardize == o.standardize;
  }
};

// Sanitises mol, standardises it as the settings say, computes its Crippen logP into logP when computeLogP is
// set, and fills record.atoms and record.bonds. Returns an empty string on
// success, else the reason the molecule is skipped. Without coordinates, atoms
// the input placed keep their place and the others stand at the origin: the
// model never reads positions, and laying out a large molecule costs more than
// the rest of its conversion.
std::string moleculeToRecord(RDKit::RWMol& mol, const RecordSettings& settings, bool computeLogP,
                             double& logP, Record& record, bool coordinates = true);
