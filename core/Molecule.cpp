#include "Molecule.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iostream>
#include <limits>
#include <sstream>

#include "Console.h"
#include "General.h"
#include "Graph.h"

namespace {

// One row of the element table, found by its position. The array length is fixed by
// Molecule::numAtomCodes, so a new element means raising that constant too; a row left out would
// leave a null symbol for the lookups to compare with. Inserting a row in the middle renumbers
// every code after it.
struct Element {
  const char* symbol;
  int valence;
};

// Element codes are the positions in this table.
constexpr Element elements[Molecule::numAtomCodes] = {
    {"C", 4},  {"H", 1},  {"N", 3},  {"O", 2},  {"S", 2},  {"F", 1},   {"Cl", 1},  {"Br", 1},  {"I", 1},
    {"In", 1}, {"K", 1},  {"Na", 1}, {"Ba", 2}, {"Sb", 3}, {"P", 3},   {"Be", 2},  {"Sn", 4},  {"Cu", 3},
    {"B", 3},  {"Cd", 2}, {"Ca", 2}, {"As", 3}, {"Co", 1}, {"Cr", 2},  {"Te", 2},  {"Fe", 0},  {"Pb", 4},
    {"Mn", 1}, {"Hg", 4}, {"Mo", 2}, {"Ni", 2}, {"Se", 2}, {"Ti", 3},  {"Zn", 2},  {"Si", 4},  {"?", 1},
    {"Mg", 2}, {"V", 1},  {"Li", 1}, {"Al", 3}, {"Zr", 2}, {"Bi", 3},  {"Pd", 2},  {"Pt", 2},  {"Ru", 3},
    {"Rh", 2}, {"Ga", 3}, {"Ge", 4}, {"Ag", 3}, {"Tb", 3}, {"Ir", 3},  {"W", 3},   {"Cs", 3},  {"Re", 3},
    {"Pr", 3}, {"Nd", 3}, {"Gd", 3}, {"Yb", 3}, {"Er", 3}, {"U", 3},   {"Tl", 3},  {"Au", 3},  {"Ac", 3},
    {"Ho", 3}, {"Os", 3}, {"Sm", 3}, {"Nb", 3}, {"R3", 3}, {"R4", 3},  {"R5", 3},  {"R6", 3},  {"R7", 3},
    {"R8", 3}, {"R14", 3}, {"R24", 3}};

// Unlike Element, the code is stored in the row, so row order is free and several types can share
// a code: "I" and "In" both give 28.
struct Mol2Type {
  const char* type;
  int code;
};

constexpr Mol2Type mol2TypeTable[] = {
    {"C.3", 0},    {"C.2", 1},    {"C.1", 2},    {"C.ar", 3},   {"C.cat", 4},  {"N.3", 5},    {"N.2", 6},
    {"N.1", 7},    {"N.ar", 8},   {"N.am", 9},   {"N.pl3", 10}, {"N.4", 11},   {"O.3", 12},   {"O.2", 13},
    {"O.co2", 14}, {"O.spc", 15}, {"O.tp3", 16}, {"S.3", 17},   {"S.2", 18},   {"S.O", 19},   {"S.o", 20},
    {"S.O2", 21},  {"S.o2", 22},  {"P", 23},     {"P.3", 24},   {"F", 25},     {"Cl", 26},    {"Br", 27},
    {"I", 28},     {"In", 28},    {"H", 56},     {"H.spc", 56}, {"H.t3p", 56}, {"Li", 29},    {"Na", 30},
    {"Mg", 31},    {"Al", 32},    {"Si", 33},    {"K", 34},     {"Ca", 35},    {"Cr.th", 36}, {"Cr.oh", 36},
    {"Mn", 37},    {"Fe", 38},    {"Co.oh", 39}, {"Cu", 40},    {"Zn", 41},    {"Se", 42},    {"Mo", 43},
    {"Sn", 44},    {"Ba", 45},    {"Sb", 46},    {"Be", 47},    {"B", 48},     {"Cd", 49},    {"As", 50},
    {"Te", 51},    {"Hg", 52},    {"Ni", 53},    {"Ti", 54},    {"Pb", 55},    {"LP", -1},    {"Du", -1},
    {"Du.C", -1},  {"Any", -1},   {"Hal", -1},   {"Het", -1},   {"Hev", -1}};

// Formal charge of an atom line's charge code (code 4 is a doublet radical, no charge).
int chargeFromCode(int code) {
  // Codes 1 to 7 follow 4 - code: 2 gives 2 and 6 gives -2. Other values pass through unchanged,
  // so 0 stays uncharged.
  switch (code) {
    case 1: return 3;
    case 2: return 2;
    case 3: return 1;
    case 4: return 0;
    case 5: return -1;
    case 6: return -2;
    case 7: return -3;
    default: return code;
  }
}

// Reads a record word by word; every failure names the record and what was expected.
class RecordReader {
 public:
  // Keeps a reference to the stream, so the reader must not outlive it. The where text is fixed at
  // construction and prefixes every message.
  RecordReader(std::istream& in, std::string where) : in_(in), where_(std::move(where)) {}

  // Skips leading white space, line ends included. False means the stream had no further word;
  // word() turns that into a failure.
  bool next(std::string& word) { return static_cast<bool>(in_ >> word); }

  // The returned reference points at word_, which the next read through this reader overwrites.
  // Callers that need the text beyond that must copy it, as the constructor does with each atom
  // symbol. An item of 0 leaves the number out of the message.
  const std::string& word(const char* what, int item = 0) {
    if (!next(word_)) failAtEnd(what, item);
    return word_;
  }

  int integer(const char* what, int item = 0) {
    const std::string& w = word(what, item);
    int value = 0;
    if (!parseWholeInt(w, value)) failOn(what, item, w);
    return value;
  }

  double number(const char* what, int item = 0) {
    const std::string& w = word(what, item);
    double value = 0;
    if (!parseWholeReal(w, value)) failOn(what, item, w);
    return value;
  }

  // A number, or NaN for the missing-label word.
  double numberOrMissing(const char* what, int item, const char* missing) {
    // The marker is compared before any parsing, so it is never reported as a bad number. Since
    // NaN is unequal even to itself, a missing label has to be tested with isnan, not with ==.
    const std::string& w = word(what, item);
    if (w == missing) return std::numeric_limits<double>::quiet_NaN();
    double value = 0;
    if (!parseWholeReal(w, value)) failOn(what, item, w);
    return value;
  }

  // An atom number of a bond or property line, checked against 1..numAtoms.
  int atomNumber(const char* what, int item, int numAtoms) {
    // The result stays 1-based as in the file; callers subtract 1 before indexing nodes or
    // matrices.
    const int a = integer(what, item);
    if (a < 1 || a > numAtoms)
      fail(describe(what, item) + " between 1 and " + std::to_string(numAtoms) + ", found " + std::to_string(a));
    return a;
  }

  [[noreturn]] void fail(const std::string& text) const { fatal(where_ + ": " + text + "\n"); }

  // Builds the common start of the messages: what "the x coordinate of atom" and item 3 give
  // "expected the x coordinate of atom 3".
  static std::string describe(const char* what, int item) {
    std::string text = std::string("expected ") + what;
    if (item > 0) text += " " + std::to_string(item);
    return text;
  }

 private:
  [[noreturn]] void failAtEnd(const char* what, int item) const {
    fail(describe(what, item) + ", found the end of the file");
  }
  [[noreturn]] void failOn(const char* what, int item, const std::string& found) const {
    // Quote at most 40 characters of the offending word.
    const std::string shown = found.size() > 40 ? found.substr(0, 40) + "..." : found;
    fail(describe(what, item) + ", found \"" + shown + "\"");
  }

  std::istream& in_;
  std::string where_;
  std::string word_;
};

// The stretch of a property line after its word: a count, then (atom number, value) pairs.
template <typename Store>
void readPropertyPairs(RecordReader& reader, const char* property, int numAtoms, Store store) {
  const int count = reader.integer(property);
  if (count < 0) reader.fail(std::string("expected a non-negative count on the ") + property + " line, found " +
                             std::to_string(count));
  // Exactly count pairs are consumed, whatever the line layout. store receives a 0-based atom, and
  // because the callers' stores are plain assignments, the last pair wins when an atom is listed
  // twice.
  for (int k = 0; k < count; ++k) {
    const int atom = reader.atomNumber("an atom number on the property line, entry", k + 1, numAtoms);
    const int value = reader.integer("a property value, entry", k + 1);
    store(atom - 1, value);
  }
}

}  // namespace

Molecule::Molecule(std::istream& in, int index, const std::string& source, int targetCount)
    : index_(index), source_(source) {
  // where() reads index_ and source_, which the initialiser list has already set.
  RecordReader reader(in, where());

  // Name and program line are taken as one word each; a second word in either would be read as the
  // atom count.
  reader.word("the first header word (molecule name)");
  reader.word("the second header word (program line)");
  numAtoms = reader.integer("the atom count");
  numBonds = reader.integer("the bond count");
  if (numAtoms < 0 || numAtoms > maxAtoms)
    reader.fail("expected an atom count between 0 and " + std::to_string(maxAtoms) + ", found " +
                std::to_string(numAtoms));
  if (numBonds < 0 || numBonds > maxBonds)
    reader.fail("expected a bond count between 0 and " + std::to_string(maxBonds) + ", found " +
                std::to_string(numBonds));
  // Skips the remaining counts fields, however many there are. Without a version word the loop
  // runs on through the record until the stream ends, and word() then reports it.
  for (;;) {
    const std::string& word = reader.word("the word V2000 ending the counts line");
    if (word == "V2000") break;
    if (word == "V3000") reader.fail("expected a V2000 connection table, found V3000");
  }
  if (numAtoms == 0 && numBonds == 0) fatal("No Atoms! No Bonds! what daaa ffaaaa\n");
  if (numAtoms == 0) reader.fail("expected no bonds in a record without atoms, found " + std::to_string(numBonds));

  // From here numAtoms is at least 1, the two checks above having refused records without atoms.
  const auto n = static_cast<std::size_t>(numAtoms);
  nodes.reserve(n);
  atomSymbols.resize(n);
  atomTypes.resize(n);
  valences.resize(n);
  for (int i = 0; i < numAtoms; ++i) {
    // Each Node is allocated on its own, so its address stays the same when the unique_ptr moves
    // into nodes; the graph later relies on such raw pointers. Fields not read below, such as
    // radical, keep 0 unless a property line sets them.
    auto node = std::make_unique<Node>(Node{i, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    node->x = reader.number("the x coordinate of atom", i + 1);
    node->y = reader.number("the y coordinate of atom", i + 1);
    node->z = reader.number("the z coordinate of atom", i + 1);
    // A copy, not a reference, because the reads further down reuse the reader's word buffer.
    const std::string symbol = reader.word("the symbol of atom", i + 1);
    node->atomCode = translateU(symbol);
    atomSymbols[i] = symbol.substr(0, symbol.find('.'));
    for (char c : symbol)
      if (c != '.') atomTypes[i] += c;
    valences[i] = getValance(symbol);
    node->valence = valences[i];
    node->massDiff = reader.integer("the mass difference of atom", i + 1);
    node->charge = chargeFromCode(reader.integer("the charge code of atom", i + 1));
    node->stereoParity = reader.integer("the stereo parity of atom", i + 1);
    if (node->stereoParity > 0) console() << "STEREO HERE *************" << std::endl;
    // This field and the next are read only to step over them. An atom line is exactly nine words:
    // three coordinates, the symbol and five integers.
    reader.integer("the hydrogen count of atom", i + 1);
    reader.integer("the stereo care box of atom", i + 1);
    nodes.push_back(std::move(node));
  }

  bondTypes = BondMatrix(numAtoms, numAtoms);
  bondStereo = BondMatrix(numAtoms, numAtoms + 1);
  for (int k = 0; k < numBonds; ++k) {
    const int a = reader.atomNumber("the first atom number of bond", k + 1, numAtoms) - 1;
    const int b = reader.atomNumber("the second atom number of bond", k + 1, numAtoms) - 1;
    if (a == b) reader.fail("bond " + std::to_string(k + 1) + " joins atom " + std::to_string(a + 1) + " to itself");
    int type = reader.integer("the bond type of bond", k + 1);
    if (type < 0) reader.fail("expected a bond type of 0 or more for bond " + std::to_string(k + 1) + ", found " +
                              std::to_string(type));
    // In bondTypes 0 means no bond, so storing a listed type 0 as it stands would make the bond
    // vanish.
    if (type == 0) type = 1;  // every listed bond counts as a bond
    bondTypes.set(a, b, type);
    const int stereo = reader.integer("the bond stereo of bond", k + 1);
    bondStereo.set(a, b, stereo);
    // Read and dropped, like the field after it, to reach the next bond: a bond line is exactly
    // six words.
    reader.integer("the topology field of bond", k + 1);
    reader.integer("the reacting-centre field of bond", k + 1);
  }

  std::string word = reader.word("a property line or M END");
  // Each pass handles one word: "M" only fetches the property word after it, and a property branch
  // consumes its pairs and fetches the word that follows. "M CHG 1 3 -1 M END" thus takes the
  // passes M, CHG, M, END.
  for (;;) {
    if (word == "M") {
      word = reader.word("a property word after M");
    } else if (word == "CHG") {
      // These values are charges themselves and bypass chargeFromCode: 1 here means +1, while code
      // 1 on an atom line means 3. Atoms not listed keep the charge from their atom line.
      readPropertyPairs(reader, "CHG", numAtoms, [&](int atom, int value) { nodes[atom]->charge = value; });
      word = reader.word("a property line or M END");
    } else if (word == "RAD") {
      console() << "RADICALS ********** " << std::endl;
      readPropertyPairs(reader, "RAD", numAtoms, [&](int atom, int value) { nodes[atom]->radical = value; });
      // The next line's opening M is consumed here, so the loop goes straight to its property word
      // instead of passing through the M branch.
      reader.word("the M opening the next property line");
      word = reader.word("a property line or M END");
    } else if (word == "ISO") {
      console() << "ISOTOPES ****** " << std::endl;
      readPropertyPairs(reader, "ISO", numAtoms, [&](int atom, int value) { nodes[atom]->massDiff = value; });
      word = reader.word("a property line or M END");
    } else if (word == "END") {
      break;
    } else if (word == "A") {
      reader.fail("atom alias lines (A) are not supported");
    } else {
      fatal("Unknown property " + word + "\n");
    }
  }

  token = reader.word("the label word after M END");
  if (targetCount == 0) {
    target = reader.number("the target value");
  } else {
    // Several targets: one word each, a number or the missing label.
    target = reader.numberOrMissing("target value (a number or NA)", 1, missingLabel);
    // The first target is already in target, so moreTargets gets targetCount - 1 entries: with
    // three targets, targetAt(2) reads moreTargets[1].
    for (int k = 1; k < targetCount; ++k)
      moreTargets.push_back(reader.numberOrMissing("target value (a number or NA)", k + 1, missingLabel));
    moreRawTargets = moreTargets;
  }
  logP = reader.number("the logP value");
  // Taken before any normalising: setTargetAt changes target and moreTargets but leaves the raw
  // copies as read.
  rawTarget = target;

  // The graph is built last, once property lines have settled charges, radicals and mass
  // differences. It borrows these pointers, while nodes keeps ownership.
  std::vector<Node*> nodePointers(n);
  for (std::size_t i = 0; i < n; ++i) nodePointers[i] = nodes[i].get();
  graph = std::make_unique<Graph>(std::move(nodePointers), bondTypes, &bondStereo, numAtoms, numBonds);
  atomMap.assign(n, -1);
}

// Defined here because the header only forward-declares Graph, and destroying a unique_ptr needs
// the complete type.
Molecule::~Molecule() = default;

// The position is 0-based, so the first record of a file is "molecule 0".
std::string Molecule::where() const {
  const std::string record = "molecule " + std::to_string(index_);
  return source_.empty() ? record : source_ + ": " + record;
}

// Swapping with an empty temporary gives the memory back, whereas clear() would keep the capacity.
// Afterwards setAtomMap refuses every index; getMol2Info restores the other three arrays but not
// atomMap.
void Molecule::lightenMolecule() {
  std::vector<std::string>().swap(atomSymbols);
  std::vector<std::string>().swap(atomTypes);
  std::vector<int>().swap(atomMap);
  std::vector<int>().swap(valences);
}

// The whole word must match, so "CL" is unknown although "Cl" has code 6.
int Molecule::translateU(const std::string& symbol) {
  for (int code = 0; code < numAtomCodes; ++code)
    if (symbol == elements[code].symbol) return code;
  fatal("***************** WARNING : Unknown symbol " + symbol + "\n******************\n");
}

const char* Molecule::atomCodeSymbol(int code) {
  return code >= 0 && code < numAtomCodes ? elements[code].symbol : nullptr;
}

std::string Molecule::unTranslateU(int code) {
  const char* symbol = atomCodeSymbol(code);
  return symbol != nullptr ? symbol : "None";
}

// The leading tests give the same answers as the table and spare common elements the scan. Unlike
// translateU this does not fail on an unknown symbol, which matters for mol2 pseudo-atoms: "Du"
// gets 3.
int Molecule::getValance(const std::string& symbol) {
  if (symbol == "C") return 4;
  if (symbol == "H") return 1;
  if (symbol == "N") return 3;
  if (symbol == "O" || symbol == "S") return 2;
  for (const Element& e : elements)
    if (symbol == e.symbol) return e.valence;
  return 3;
}

int Molecule::getValance2(const std::string& symbol) const {
  if (symbol == "S") return 6;
  std::string text = "Unknown symbol " + symbol + "\n" + std::to_string(numAtoms) + " " + std::to_string(numBonds) + "\n";
  // Bounded by both arrays because atomSymbols is empty after lightenMolecule; the message then
  // simply lists no coordinates.
  for (std::size_t i = 0; i < atomSymbols.size() && i < nodes.size(); ++i)
    if (atomSymbols[i] == symbol) {
      std::ostringstream coordinates;
      coordinates << nodes[i]->x << " " << nodes[i]->y << "\n";
      text += coordinates.str();
    }
  fatal(text);
}

int Molecule::translateMol2U(const std::string& type) {
  for (const Mol2Type& t : mol2TypeTable)
    if (type == t.type) return t.code;
  fatal("Unknown symbol " + type + "\n");
}

int Molecule::getBondType(int row, int col) const { return bondTypes.at(row, col); }

void Molecule::setAtomMap(int index, const std::string& text) {
  // The sign is tested first, since a negative index cast to size_t would become huge.
  if (index < 0 || static_cast<std::size_t>(index) >= atomMap.size())
    fatal(where() + ": setAtomMap: atom " + std::to_string(index) + " has no map entry\n");
  console() << "neighbourhood=" << text << std::endl;
  int sum = 0;
  // The signed cast gives the same sum whether plain char is signed or not: byte 195 counts as
  // -61. Order does not matter, so "CN" and "NC" both give 67 + 78 = 145.
  for (char c : text) sum += static_cast<signed char>(c);
  atomMap[index] = sum;
}

void Molecule::loadweights() {
  atomWeights.assign(static_cast<std::size_t>(numAtoms), 0.0);
  std::ifstream file("avgweights");
  for (double& w : atomWeights)
    if (!(file >> w)) break;
  // The file's values are read but not used: every atom weighs 1.
  for (double& w : atomWeights) w = 1.0;
}

void Molecule::getCycles(const int* first, const int* second) const {
  constexpr std::size_t maxPartners = 10;
  std::vector<std::vector<int>> partners(static_cast<std::size_t>(numAtoms));
  for (int k = 0; k < numBonds; ++k) {
    // Filing each bond under its lower atom lists it once: a bond 5-2 is printed as "2 5". As a <=
    // b, testing a against 1 and b against numAtoms covers both ends.
    const int a = std::min(first[k], second[k]), b = std::max(first[k], second[k]);
    if (a < 1 || b > numAtoms)
      fatal(where() + ": getCycles: bond " + std::to_string(k + 1) + " names atom " +
            std::to_string(a < 1 ? a : b) + ", outside 1 to " + std::to_string(numAtoms) + "\n");
    // Checked before the push, so ten partners are accepted and the eleventh is fatal. All bonds
    // are checked before the listing starts.
    if (partners[a - 1].size() == maxPartners)
      fatal(where() + ": getCycles: atom " + std::to_string(a) + " has more than " + std::to_string(maxPartners) +
            " higher-numbered bond partners\n");
    partners[a - 1].push_back(b - 1);
  }
  console() << "The atoms and there connections \n";
  for (int a = 1; a <= numAtoms; ++a) {
    std::vector<int>& list = partners[a - 1];
    // Makes the listing independent of the order of the bonds in the input.
    std::sort(list.begin(), list.end());
    for (int partner : list) console() << a << " " << partner + 1 << "\n";
  }
  console().flush();
}

void Molecule::getMol2Info(std::istream& in) {
  RecordReader reader(in, where() + " (mol2)");
  const auto n = static_cast<std::size_t>(numAtoms);
  // The arrays are reset before the counts are compared, so a refused description still leaves
  // them blanked.
  partialCharges.assign(n, 0.0);
  x.assign(n, 0.0);
  y.assign(n, 0.0);
  z.assign(n, 0.0);
  atomCodes.assign(n, 0);
  atomSymbols.assign(n, std::string());
  atomTypes.assign(n, std::string());
  valences.assign(n, 0);

  const int atoms = reader.integer("the atom count of the mol2 counts line");
  const int bonds = reader.integer("the bond count of the mol2 counts line");
  if (atoms != numAtoms || bonds != numBonds)
    reader.fail("expected " + std::to_string(numAtoms) + " atoms and " + std::to_string(numBonds) +
                " bonds in the mol2 counts line, found " + std::to_string(atoms) + " and " + std::to_string(bonds));
  reader.integer("the substructure count of the mol2 counts line");
  for (int k = 0; k < 4; ++k) reader.word("the rest of the mol2 molecule section");
  reader.integer("the integer before the mol2 atom section");
  if (reader.word("the mol2 atom section header") != "@<TRIPOS>ATOM")
    reader.fail("expected @<TRIPOS>ATOM before the mol2 atom lines");

  mol2Types.clear();
  for (int i = 0; i < numAtoms; ++i) {
    reader.word("the number of mol2 atom", i + 1);
    reader.word("the name of mol2 atom", i + 1);
    x[i] = reader.number("the x coordinate of mol2 atom", i + 1);
    y[i] = reader.number("the y coordinate of mol2 atom", i + 1);
    z[i] = reader.number("the z coordinate of mol2 atom", i + 1);
    const std::string type = reader.word("the type of mol2 atom", i + 1);
    mol2Types += type + " ";
    atomCodes[i] = translateMol2U(type);
    // Cuts "C.ar" to "C", the form getValance knows; a type without a dot stays whole, as find
    // then returns npos.
    atomSymbols[i] = type.substr(0, type.find('.'));
    atomTypes[i] = atomSymbols[i];
    valences[i] = getValance(atomSymbols[i]);
    reader.word("the substructure number of mol2 atom", i + 1);
    reader.word("the substructure name of mol2 atom", i + 1);
    partialCharges[i] = reader.number("the charge of mol2 atom", i + 1);
  }

  if (reader.word("the mol2 bond section header") != "@<TRIPOS>BOND")
    reader.fail("expected @<TRIPOS>BOND before the mol2 bond lines");
  for (int k = 0; k < numBonds; ++k) {
    reader.word("the number of mol2 bond", k + 1);
    const int a = reader.atomNumber("the origin atom of mol2 bond", k + 1, numAtoms) - 1;
    const int b = reader.atomNumber("the target atom of mol2 bond", k + 1, numAtoms) - 1;
    if (a == b) reader.fail("mol2 bond " + std::to_string(k + 1) + " joins atom " + std::to_string(a + 1) + " to itself");
    // A reference is enough here, as nothing more is read before the comparisons finish.
    const std::string& type = reader.word("the type of mol2 bond", k + 1);
    int code = 6;
    if (type == "1") code = 1;
    else if (type == "2") code = 2;
    else if (type == "3") code = 3;
    else if (type == "ar") code = 4;
    else if (type == "am") code = 5;
    // Replaces the type given by the connection table, using this method's own codes; bondStereo
    // is left alone.
    bondTypes.set(a, b, code);
  }
}
