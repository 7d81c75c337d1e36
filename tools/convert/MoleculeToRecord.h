#pragma once
// Turns a parsed molecule into the atoms and bonds of a data set record, in
// the form the molecule reader takes, or says why it cannot.

#include <string>

#include <GraphMol/RWMol.h>

#include "Record.h"

struct RecordSettings {
  bool explicitH = false;  // keep hydrogens as atoms (adds the implicit ones too)
  bool aromatic = false;   // aromatic bonds as type 4 instead of Kekule single/double
};

// Sanitises mol, computes its Crippen logP into logP when computeLogP is
// set, and fills record.atoms and record.bonds. Returns an empty string on
// success, else the reason the molecule is skipped.
std::string moleculeToRecord(RDKit::RWMol& mol, const RecordSettings& settings, bool computeLogP,
                             double& logP, Record& record);
