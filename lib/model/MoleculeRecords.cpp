#include "MoleculeRecords.h"

#include <sstream>

#include "Converter.h"
#include "Error.h"
#include "General.h"
#include "Molecule.h"
#include "RecordWriter.h"

namespace tarnel {

std::unique_ptr<Molecule> moleculeFromSource(const SourceRecord& source, const RecordSettings& settings, long index,
                                             std::string& status) {
  Record record;
  // The molecule is read for the networks only: no 2D layout.
  status = convertRecord(source, settings, record, false);
  if (!status.empty()) return nullptr;
  std::ostringstream text;
  writeRecord(text, record);
  std::istringstream in(text.str());
  try {
    auto molecule = std::make_unique<Molecule>(in, static_cast<int>(index), "input");
    molecule->rawTarget = molecule->target;
    molecule->lightenMolecule();
    return molecule;
  } catch (const Fatal& e) {
    // The converter writes only what the reader takes; should it not, the row says so.
    status = "the converted record cannot be read: " + tarnel::messageLine(e);
    return nullptr;
  }
}

}  // namespace tarnel
