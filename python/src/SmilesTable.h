#pragma once
// Molecules given in memory (SMILES, targets, optional logP) as the training
// table `tarnel train` builds from a CSV holding the same rows: each row goes
// through the converter's own record conversion, and its record is named
// after its position.

#include <string>
#include <vector>

#include "MoleculeToRecord.h"
#include "TrainModels.h"

struct SmilesTable {
  TrainingTable table;               // the rows that converted, in order
  std::vector<std::string> statuses;  // per input row: "ok" or why it was left out
};

// logP is empty (computed from the structure) or holds one value per SMILES.
// Throws Fatal when the lengths differ.
SmilesTable smilesTable(const std::vector<std::string>& smiles, const std::vector<double>& targets,
                        const std::vector<double>& logP, const RecordSettings& settings);
