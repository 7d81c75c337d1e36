#pragma once
// Molecules to explain, from an input file read as prediction reads it (a CSV
// of SMILES, a SMILES file, an SD file or a data set file): each row converted
// as the model says, kept as the RDKit molecule to draw (atom i is atom i of
// the record) and as the molecule the model reads. A row that cannot be
// converted keeps its reason and no molecule.

#include <memory>
#include <string>
#include <vector>

#include <GraphMol/RWMol.h>

#include "InputExamination.h"
#include "InputRows.h"
#include "Model.h"
#include "Molecule.h"

namespace tarnel {

struct InputMolecule {
  long row = 0;  // 0-based data row of the input
  std::string label, smiles;
  std::string status = "ok";
  // What the model cannot see in the input molecule, and whether the model
  // keeps the largest fragment: the status column says them as prediction does.
  InputExamination examined;
  bool largestFragment = false;
  std::string writtenStatus(const std::string& explainStatus) const;
  std::unique_ptr<RDKit::RWMol> drawn;  // atom i is atom i of the record
  std::unique_ptr<Molecule> molecule;
  bool ok() const { return status == "ok"; }
};

// Throws Fatal when the file cannot be read, a named column is missing or the
// model cannot take input of this form.
std::vector<InputMolecule> readInputMolecules(const Model& model, InputRequest request);

}  // namespace tarnel
