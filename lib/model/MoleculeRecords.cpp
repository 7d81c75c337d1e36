#include "MoleculeRecords.h"

#include <sstream>

#include "Converter.h"
#include "Error.h"
#include "General.h"
#include "TextHelpers.h"
#include "Molecule.h"
#include "RecordWriter.h"
#include "SdSource.h"
#include "CsvSource.h"

namespace tarnel {

SourceRecord sourceOfText(const MoleculeText& m, long row, RdkitLogCapture& log) {
  SourceRecord source;
  if (m.molBlock) {
    std::istringstream in(m.text + "$$$$\n");
    SdSource reader(in, SdProperties{});
    reader.next(source);
  } else {
    const std::string smiles = trimmed(m.text);
    if (smiles.empty())
      source.error = "empty SMILES";
    else
      source.mol = parseSmiles(smiles, log, source.error);
    source.smiles = smiles;
  }
  source.row = row;
  source.line = row + 1;
  source.id.clear();  // records are named after their row, as in a CSV without an id column
  return source;
}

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
