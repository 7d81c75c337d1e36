#pragma once
// Molecules as Python hands them over (SMILES strings, or connection tables
// written from RDKit molecules) read by the converter's own readers, and from
// there to a training table or to molecules the model predicts. Each molecule
// becomes exactly what `tarnel train` or `tarnel predict` makes of the same
// SMILES in a CSV, or of the same connection table in an SD file.

#include <memory>
#include <string>
#include <vector>

#include "Molecule.h"
#include "MoleculeToRecord.h"
#include "TrainModels.h"

struct MoleculeText {
  std::string text;
  bool molBlock = false;  // a connection table ("M  END" included), else a SMILES
};

// Rows with their targets and logP (empty: computed from the structure; else
// one per row), converted as `tarnel train` converts them; each record is
// named after its row; statuses says, per row, "ok" or why it was left out.
// Throws Fatal when the lengths differ.
tarnel::TrainingTable trainingTable(const std::vector<MoleculeText>& molecules, const std::vector<double>& targets,
                         const std::vector<double>& logP, const RecordSettings& settings);

// The molecules read as the model directory's reader reads them; null where
// the molecule cannot be converted, with the reason in statuses.
std::vector<std::unique_ptr<Molecule>> predictionMolecules(const std::vector<MoleculeText>& molecules,
                                                           const std::vector<double>& logP,
                                                           const RecordSettings& settings,
                                                           std::vector<std::string>& statuses,
                                                           std::vector<std::string>* smiles = nullptr);
