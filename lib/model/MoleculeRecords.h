#pragma once
// From a molecule as an input file gives it to the molecule the model reads:
// converted by the conversion library, written as a data set record and read
// back by the data set reader, so a molecule is exactly what tarnelPredict
// would read from tarnelConvert's output.

#include <memory>
#include <string>

#include "MoleculeSource.h"
#include "MoleculeToRecord.h"
#include "RdkitLog.h"

class Molecule;

namespace tarnel {


// A molecule as a client hands it over: a SMILES, or a connection table.
struct MoleculeText {
  std::string text;
  bool molBlock = false;  // a connection table ("M  END" included), else a SMILES
};

// The molecule as the CSV or SD reader gives it, at position `row` and named
// after it (a connection table's title line is never its name).
SourceRecord sourceOfText(const MoleculeText& molecule, long row, RdkitLogCapture& log);

// Null, with the reason in `status`, when the molecule cannot be converted.
// Library text of the reader goes to console(). `index` names it in messages.
std::unique_ptr<Molecule> moleculeFromSource(const SourceRecord& source, const RecordSettings& settings, long index,
                                             std::string& status);

}  // namespace tarnel
