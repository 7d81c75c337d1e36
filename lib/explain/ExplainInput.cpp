#include "ExplainInput.h"

#include <fstream>

#include "General.h"
#include "RecordMolecule.h"

namespace tarnel {

std::string InputMolecule::writtenStatus(const std::string& explainStatus) const {
  if (!ok()) return status;
  if (explainStatus != "ok") return refusalStatus(explainStatus, examined, largestFragment);
  return okStatus(examined);
}

std::vector<InputMolecule> readInputMolecules(const Model& model, InputRequest request) {
  std::ifstream in(request.path, std::ios::binary);
  if (!in) fatal("cannot open " + request.path + "\n");
  const std::unique_ptr<InputRows> rows = openInputRows(model, in, request);
  std::vector<InputMolecule> molecules;
  std::vector<InputRow> batch(1);
  InputRow& row = batch[0];
  const bool largestFragment = model.manifest().conversion.record.standardize.largestFragment;
  while (rows->next(row)) {
    convertInputRows(model, batch, 1, 1, true, InputExaminations::notes);
    InputMolecule m;
    m.row = row.source.row;
    m.label = row.source.id;
    m.smiles = row.source.smiles;
    m.molecule = std::move(row.molecule);
    m.status = m.molecule ? "ok" : refusalStatus(row.status, row.examined, largestFragment);
    m.examined = row.examined;
    m.largestFragment = largestFragment;
    if (m.molecule) {
      // A converted structure's atoms are the record's; a data set record has none to keep.
      m.drawn = row.source.mol ? std::move(row.source.mol) : recordToRdkit(*m.molecule);
      if (request.format == "dataset") {
        m.label = row.fields[1];
        m.smiles = recordSmiles(*m.molecule);
      }
    }
    molecules.push_back(std::move(m));
    row = InputRow();
  }
  if (in.bad()) fatal("error while reading " + request.path + "\n");
  return molecules;
}

}  // namespace tarnel
