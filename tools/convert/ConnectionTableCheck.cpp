/*
 * Judges a connection table from its text alone and returns a reason for refusing it, or "". The
 * fourth line decides between the V2000 and V3000 readers; both test the declared counts against
 * the limits, collect bonds with their line positions, and hand them to bondsProblem with the
 * known atom numbers. Text that does not parse as a reader needs also gives "", which leaves the
 * verdict to the library.
 */
#include "ConnectionTableCheck.h"

#include <algorithm>
#include <sstream>
#include <utility>

#include "ConversionLimit.h"
#include "General.h"
#include "Molecule.h"
#include "TextHelpers.h"

using namespace tarnel;

namespace {

// A fixed-width field of a V2000 line as a whole number; false when absent or not a number.
bool fixedField(const std::string& line, std::size_t at, int& value) {
  // A line may end inside the field; substr then takes what is left. Fields are cut by position
  // because full ones touch: "100101" holds 100 at 0 and 101 at 3.
  if (line.size() <= at) return false;
  return parseWholeInt(trimmed(line.substr(at, 3)), value);
}

std::string countsProblem(long atoms, long bonds) {
  // The limits themselves are allowed: 1000 atoms pass, 1001 are refused. With both counts too
  // large, the atoms are reported.
  if (atoms > maxConvertedAtoms) return std::to_string(atoms) + " atoms, more than " + conversionLimitText();
  if (bonds > Molecule::maxBonds)
    return std::to_string(bonds) + " bonds, more than the reader's limit of " + std::to_string(Molecule::maxBonds);
  return "";
}

// Bonds as (first, second, line of the record), 1-based atom numbers.
struct BondText {
  int first, second;
  std::size_t line;
};

// atomNumbers: the numbers the atom block gives its atoms, ascending.
std::string bondsProblem(const std::vector<BondText>& bonds, const std::vector<int>& atomNumbers) {
  // The search needs atomNumbers sorted: checkV2000 builds them in order, checkV3000 sorts them
  // before the call.
  const auto known = [&atomNumbers](int a) { return std::binary_search(atomNumbers.begin(), atomNumbers.end(), a); };
  for (const BondText& b : bonds) {
    const std::string where = "bond on line " + std::to_string(b.line + 1) + " of the record";
    for (const int atom : {b.first, b.second})
      if (!known(atom))
        return where + " joins atoms " + std::to_string(b.first) + " and " + std::to_string(b.second) +
               ", but the table has no atom " + std::to_string(atom);
    if (b.first == b.second) return where + " joins atom " + std::to_string(b.first) + " to itself";
  }
  std::vector<std::pair<std::pair<int, int>, std::size_t>> pairs;
  pairs.reserve(bonds.size());
  for (const BondText& b : bonds) pairs.push_back({std::minmax(b.first, b.second), b.line});
  std::sort(pairs.begin(), pairs.end());
  for (std::size_t i = 1; i < pairs.size(); ++i)
    if (pairs[i].first == pairs[i - 1].first)
      return "bond on line " + std::to_string(pairs[i].second + 1) + " of the record joins atoms " +
             std::to_string(pairs[i].first.first) + " and " + std::to_string(pairs[i].first.second) +
             " again (line " + std::to_string(pairs[i - 1].second + 1) + ")";
  return "";
}

std::string checkV2000(const std::vector<std::string>& lines) {
  // Counts beyond the limits are refused before the atom block is walked.
  int atoms = 0, bonds = 0;
  // Negative counts must stop here: the casts to size_t below would turn them into huge ones.
  if (!fixedField(lines[3], 0, atoms) || !fixedField(lines[3], 3, bonds) || atoms < 0 || bonds < 0) return "";
  const std::string counts = countsProblem(atoms, bonds);
  if (!counts.empty()) return counts;
  std::vector<BondText> found;
  // With 6 atoms, the atom lines are indices 4 to 9 and the first bond is at index 10.
  const std::size_t first = 4 + static_cast<std::size_t>(atoms);
  // A record shorter than its counts promise is checked only as far as it goes.
  for (std::size_t i = first; i < first + static_cast<std::size_t>(bonds) && i < lines.size(); ++i) {
    BondText b{0, 0, i};
    if (!fixedField(lines[i], 0, b.first) || !fixedField(lines[i], 3, b.second)) return "";
    found.push_back(b);
  }
  std::vector<int> numbers(static_cast<std::size_t>(atoms));
  for (int a = 0; a < atoms; ++a) numbers[static_cast<std::size_t>(a)] = a + 1;
  return bondsProblem(found, numbers);
}

// "M  V30 ..." lines: COUNTS na nb ..., and in the bond block "index type first second ...".
std::string checkV3000(const std::vector<std::string>& lines) {
  bool sawCounts = false, inAtoms = false, inBonds = false;
  std::vector<int> numbers;
  std::vector<BondText> found;
  for (std::size_t i = 4; i < lines.size(); ++i) {
    // Comparing also works on lines shorter than the prefix, and a match guarantees that substr(7)
    // is in range.
    if (lines[i].compare(0, 7, "M  V30 ") != 0) continue;
    std::istringstream words(lines[i].substr(7));
    std::string word;
    words >> word;
    if (word == "COUNTS") {
      std::string a, b;
      int na = 0, nb = 0;
      if (!(words >> a >> b) || !parseWholeInt(a, na) || !parseWholeInt(b, nb)) return "";
      const std::string counts = countsProblem(na, nb);
      if (!counts.empty()) return counts;
      sawCounts = true;
    } else if (word == "BEGIN" || word == "END") {
      std::string block;
      words >> block;
      if (block == "ATOM") inAtoms = word == "BEGIN";
      if (block == "BOND") inBonds = word == "BEGIN";
    } else if (inAtoms) {
      int number = 0;
      if (!parseWholeInt(word, number)) return "";
      numbers.push_back(number);
    } else if (inBonds) {
      std::string type, a, b;
      BondText bond{0, 0, i};
      // Continued lines ('-' at the end) and other forms are left to the library.
      if (!(words >> type >> a >> b) || !parseWholeInt(a, bond.first) || !parseWholeInt(b, bond.second)) return "";
      found.push_back(bond);
    }
  }
  if (!sawCounts) return "";
  // Atoms carry their own numbers here, possibly unordered or with gaps, so the numbers read are
  // searched rather than a range 1 to n.
  std::sort(numbers.begin(), numbers.end());
  return bondsProblem(found, numbers);
}

}  // namespace

std::string checkConnectionTable(const std::vector<std::string>& lines) {
  if (lines.size() < 4) return "";
  if (lines[3].find("V3000") != std::string::npos) return checkV3000(lines);
  return checkV2000(lines);
}
