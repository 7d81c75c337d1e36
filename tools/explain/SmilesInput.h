#pragma once
// Molecules to explain, from a CSV file of SMILES: each row converted as the
// converter does (same settings, same atom order), kept as the RDKit molecule
// to draw and as the molecule the model reads. A row that cannot be converted
// keeps its reason and no molecule.

#include <memory>
#include <string>
#include <vector>

#include <GraphMol/RWMol.h>

#include "Molecule.h"
#include "MoleculeToRecord.h"

struct InputMolecule {
  long row = 0;  // 0-based data row of the input
  std::string label, smiles;
  std::string status = "ok";
  std::unique_ptr<RDKit::RWMol> drawn;  // atom i is atom i of the record
  std::unique_ptr<Molecule> molecule;
  bool ok() const { return status == "ok"; }
};

struct SmilesColumns {
  std::string smiles = "smiles", id, logP;  // id, logP: "" = none (logP then RDKit's Crippen logP)
};

// A CSV of SMILES, or with a .smi or .smiles name a SMILES file (one SMILES
// and an optional name per line; columns are not used then, logP is
// computed). Throws Fatal when the file cannot be read or a named column is
// missing.
std::vector<InputMolecule> readSmilesInput(const std::string& path, const SmilesColumns& columns,
                                           const RecordSettings& settings);

std::vector<InputMolecule> readSmilesCsv(const std::string& path, const SmilesColumns& columns,
                                         const RecordSettings& settings);

// One SMILES converted (logP from text when given, else computed); the
// molecule reader's own text goes to console().
InputMolecule convertSmiles(long row, const std::string& label, const std::string& smiles,
                            const std::string* logPText, const RecordSettings& settings);
