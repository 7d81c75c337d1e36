#pragma once
// Per-atom inputs derived from a connection-table record alone, so every data
// set file carries them: bonded neighbours, hydrogens (listed atoms plus the
// implicit ones the element's usual valences leave), formal charge, ring
// membership and aromaticity (Hueckel's rule on the Kekule form's small rings
// and their fused pairs and triples; bond type 4 counts as aromatic).

#include <vector>

class Molecule;

struct AtomFeatures {
  // Widths of the one-hot groups; larger values share the last entry.
  static constexpr int degreeWidth = 6;    // 0..5 or more bonded neighbours
  static constexpr int hydrogenWidth = 5;  // 0..4 or more hydrogens
  static constexpr int chargeWidth = 3;    // negative, neutral, positive
  static constexpr int flagWidth = 2;      // no, yes
  static constexpr int groups = 5;
  static constexpr int width = degreeWidth + hydrogenWidth + chargeWidth + 2 * flagWidth;

  // Per atom, in atom-block order.
  std::vector<int> degree, hydrogens, charge, inRing, aromatic;

  explicit AtomFeatures(const Molecule& molecule);

  // Atom i's index in each group (degree, hydrogens, charge, ring, aromatic),
  // each counted from the start of its own group.
  void oneHot(int i, int* index) const;
};
