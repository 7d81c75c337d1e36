#pragma once
// Writes records in the data set layout the molecule reader takes: two
// header lines, the counts line, atom and bond lines, charge and radical
// lines, "M  END", then the label, the target and logP.

#include <ostream>

#include "Record.h"

namespace tarnel {

// The atom-line charge code of a charge (0 for charges the code cannot hold;
// the "M  CHG" line carries every charge anyway).
int chargeCode(int charge);

void writeRecord(std::ostream& out, const Record& record);

}  // namespace tarnel
