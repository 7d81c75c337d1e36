#pragma once
// Molecules as Python hands them over (SMILES strings, or connection tables
// written from RDKit molecules) read by the converter's own readers, and from
// there to a training table (the model converts molecules it predicts). Each molecule
// becomes exactly what `tarnel train` or `tarnel predict` makes of the same
// SMILES in a CSV, or of the same connection table in an SD file.

#include <memory>
#include <string>
#include <vector>

#include "Molecule.h"
#include "MoleculeRecords.h"
#include "MoleculeToRecord.h"

struct InputTable {
  std::string dataSetText;            // the count line, then the records of the rows that converted
  int molecules = 0;
  long read = 0, skipped = 0;
  std::vector<std::string> statuses;  // per row: "ok" or why it was left out
};

// Rows with their targets and logP (empty: computed from the structure; else
// one per row), converted as `tarnel train` converts them; each record is
// named after its row. Throws Fatal when the lengths differ.
InputTable trainingTable(const std::vector<tarnel::MoleculeText>& molecules, const std::vector<double>& targets,
                         const std::vector<double>& logP, const RecordSettings& settings);
