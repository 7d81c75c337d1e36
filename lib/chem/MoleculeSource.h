#pragma once
// One molecule as an input file gives it, before conversion, and the
// interface of the readers that produce them (CSV of SMILES, SD files).

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <GraphMol/RWMol.h>

namespace tarnel {

struct SourceRecord {
  long row = 0;   // 0-based position among the input's molecules (data rows, SD records)
  long line = 0;  // 1-based input line where it starts
  std::string id;
  std::string smiles;  // the SMILES as the input wrote it (an SD record: as RDKit writes it)
  std::unique_ptr<RDKit::RWMol> mol;  // parsed, not yet sanitised; null when error is set
  std::string error;                  // why the molecule cannot be used
  std::optional<std::string> target;  // field text; absent when no target column was asked for
  std::vector<std::string> moreTargets;  // field texts of the second and later target columns
  std::optional<std::string> logP;    // absent when logP is to be computed
};

class MoleculeSource {
 public:
  virtual ~MoleculeSource() = default;
  // Fills the next record; false at the end of the input.
  virtual bool next(SourceRecord& record) = 0;
};

}  // namespace tarnel
