#pragma once
// From a molecule as an input file gives it to the molecule the model reads:
// converted by the conversion library, written as a data set record and read
// back by the data set reader, so a molecule is exactly what tarnelPredict
// would read from tarnelConvert's output.

#include <memory>
#include <string>

#include "MoleculeSource.h"
#include "MoleculeToRecord.h"

class Molecule;

namespace tarnel {


// Null, with the reason in `status`, when the molecule cannot be converted.
// Library text of the reader goes to console(). `index` names it in messages.
std::unique_ptr<Molecule> moleculeFromSource(const SourceRecord& source, const RecordSettings& settings, long index,
                                             std::string& status);

}  // namespace tarnel
