#pragma once
// Molecules as Python hands them over (SMILES strings, or connection tables
// written from RDKit molecules) read by the converter's own readers, and from
// there to a training table (molecules to predict the model converts itself).
// Each molecule becomes exactly what `tarnel train` makes of the same SMILES
// in a CSV, or of the same connection table in an SD file.

#include <string>
#include <vector>

#include "MoleculeRecords.h"
#include "MoleculeToRecord.h"
#include "TrainModels.h"

namespace tarnel {

// Rows with their targets (targets[k]: target k's value per row, NaN for a
// missing label; names[k] its name) and logP (empty: computed from the
// structure; else one per row), converted as `tarnel train` converts them;
// each record is named after its row; statuses says, per row, "ok" or why it
// was left out. With `classification` the labels must be 0, 1 or missing.
// Throws Fatal when the lengths differ.
tarnel::TrainingTable trainingTable(const std::vector<tarnel::MoleculeText>& molecules,
                                    const std::vector<std::vector<double>>& targets,
                                    const std::vector<std::string>& names, const std::vector<double>& logP,
                                    const RecordSettings& settings, bool classification);

}  // namespace tarnel
