#include "SmilesAtomCount.h"

namespace tarnel {

namespace {

// The element of a bracket atom follows its isotope digits; "H" alone (not
// He, Hf, Hg, Ho, Hs) is hydrogen.
bool bracketHoldsHydrogen(const std::string& s, std::size_t open) {
  std::size_t i = open + 1;
  while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i;
  if (i >= s.size() || s[i] != 'H') return false;
  const char next = i + 1 < s.size() ? s[i + 1] : ']';
  return !(next == 'e' || next == 'f' || next == 'g' || next == 'o' || next == 's');
}

}  // namespace

long smilesHeavyAtomCount(const std::string& s) {
  long atoms = 0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    const char c = s[i];
    if (c == '[') {
      if (!bracketHoldsHydrogen(s, i)) ++atoms;
      const std::size_t close = s.find(']', i + 1);
      if (close == std::string::npos) break;
      i = close;
    } else if ((c >= 'A' && c <= 'Z' && c != 'H') || c == '*') {
      ++atoms;  // the second letters of Cl and Br are lower case and not counted
    } else if (c == 'b' || c == 'c' || c == 'n' || c == 'o' || c == 'p' || c == 's') {
      ++atoms;  // aromatic organic subset
    }
  }
  return atoms;
}

}  // namespace tarnel
