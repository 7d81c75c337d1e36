#pragma once
// Functional groups as SMARTS (carbonyls, amines, halides, nitro groups, ...),
// whose match counts are descriptors of a molecule.

#include <vector>

namespace tarnel {

struct FragmentPattern {
  const char* name;
  const char* smarts;
};

const std::vector<FragmentPattern>& fragmentPatterns();

}  // namespace tarnel
