#pragma once
// The element symbols the molecule reader accepts (its atom-code table), so the
// converter can skip a molecule the reader would refuse.

#include <string>

// Atom code of a symbol (0 to 74), or -1 when the reader does not know it.
int elementCode(const std::string& symbol);
