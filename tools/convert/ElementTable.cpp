/*
 * Maps an element symbol to its position in a fixed table, which is its atom code; reordering or
 * inserting entries would therefore change the codes.
 */
#include "ElementTable.h"

#include <array>

namespace {
// Same symbols, same order as the molecule reader's table.
constexpr std::array<const char*, 75> kSymbols = {
    "C",  "H",  "N",  "O",  "S",  "F",  "Cl", "Br", "I",  "In", "K",  "Na", "Ba", "Sb", "P",
    "Be", "Sn", "Cu", "B",  "Cd", "Ca", "As", "Co", "Cr", "Te", "Fe", "Pb", "Mn", "Hg", "Mo",
    "Ni", "Se", "Ti", "Zn", "Si", "?",  "Mg", "V",  "Li", "Al", "Zr", "Bi", "Pd", "Pt", "Ru",
    "Rh", "Ga", "Ge", "Ag", "Tb", "Ir", "W",  "Cs", "Re", "Pr", "Nd", "Gd", "Yb", "Er", "U",
    "Tl", "Au", "Ac", "Ho", "Os", "Sm", "Nb", "R3", "R4", "R5", "R6", "R7", "R8", "R14", "R24"};
}  // namespace

int elementCode(const std::string& symbol) {
  // The match is exact, including case: "Cl" gives 6, "CL" gives -1.
  for (std::size_t i = 0; i < kSymbols.size(); ++i)
    if (symbol == kSymbols[i]) return static_cast<int>(i);
  return -1;
}
