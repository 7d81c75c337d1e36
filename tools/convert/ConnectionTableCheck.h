#pragma once
// Checks of an SD record's connection table made on its text, before the
// chemistry library sees it: the atoms against the converter's limit, the bonds against the reader's
// (the library's stereo perception takes minutes on very large molecules),
// and the bonds the library refuses only after leaking what it had built
// (an atom number out of range, a bond of an atom to itself, a bond given
// twice).

#include <string>
#include <vector>

// lines: the record's lines up to and including "M  END". Returns why the
// table is refused, or "" when it may go to the library (which still judges
// everything else).
std::string checkConnectionTable(const std::vector<std::string>& lines);
