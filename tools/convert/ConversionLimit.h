#pragma once
// The most heavy atoms a molecule may have to be converted. RDKit's stereo
// perception while reading grows much faster than the atoms: a chain of 1000
// carbons converts in 0.8 s, 2000 take 6 s and 3000 over 30 s, so a larger
// molecule is refused (with this reason) before RDKit sees it.
constexpr int maxConvertedAtoms = 1000;

inline const char* conversionLimitText() { return "the converter's limit of 1000"; }
