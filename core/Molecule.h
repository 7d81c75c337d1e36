#pragma once
// One molecule read from an MDL V2000 connection-table record of a data set file.

#include <istream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "BondMatrix.h"

class Graph;

// One atom as read from the atom block (plus its property lines).
struct Node {
  int index;  // 0-based position in the atom block
  double x, y, z;
  int atomCode;  // element code 0..74 (Molecule::translateU)
  int massDiff;
  int charge;
  int radical;
  int stereoParity;
  int valence;
  int aux;  // always 0 as read
};

class Molecule {
 public:
  // Limits checked on the counts line before anything is allocated.
  static constexpr int maxAtoms = 10000;
  static constexpr int maxBonds = 100000;
  static constexpr int numAtomCodes = 75;

  std::vector<int> atomMap;                  // all -1; released by lightenMolecule
  std::vector<std::unique_ptr<Node>> nodes;  // atom-block order; the graph borrows them
  std::vector<int> valences;                 // released by lightenMolecule
  std::vector<std::string> atomSymbols;      // symbol up to its first '.'; released by lightenMolecule
  std::vector<std::string> atomTypes;        // symbol without any '.'; released by lightenMolecule
  // Stored per atom as its bonds, read as matrices: memory grows with atoms and bonds.
  BondMatrix bondTypes;   // n x n, symmetric, 0 = no bond
  BondMatrix bondStereo;  // n x (n + 1), symmetric; the last column is unused
  std::string token;                         // the record's label word after construction
  int numAtoms = 0;
  int numBonds = 0;
  std::unique_ptr<Graph> graph;
  double target = 0;
  double rawTarget = 0;
  double logP = 0;
  // Targets 2 and on of a data set file with several targets, as `target` and
  // `rawTarget` hold the first; a missing label is NaN in both.
  std::vector<double> moreTargets, moreRawTargets;
  std::vector<double> atomWeights;  // filled only by loadweights
  // Whole-molecule descriptors for the output network (the descriptorInputs
  // extension), already scaled; the library fills them from the SMILES, a
  // data set file carries none.
  std::vector<double> descriptorInputs;

  // Filled only by getMol2Info: the mol2 charge of each atom, and every atom's mol2 type
  // followed by a blank, in atom order.
  std::vector<double> partialCharges;
  std::string mol2Types;
  // The per-atom working arrays of getMol2Info (coordinates and mol2 type codes, a
  // numbering of their own, -1 for pseudo-atoms). It sizes them itself and they stay with
  // the molecule; the connection-table reader writes its values into the Node records.
  std::vector<double> x, y, z;
  std::vector<int> atomCodes;

  // Reads one record from a stream positioned at its first header word. `index` (the
  // record's 0-based position in its data set) and `source` (the file) only name the
  // record in messages. Malformed input throws Fatal with a one-line message.
  // targetCount 0: one target value, as in a file without a targets header;
  // otherwise that many target words, each a number or the missing label NA.
  explicit Molecule(std::istream& in, int index = 0, const std::string& source = "", int targetCount = 0);

  // The word that marks a missing label in a file with several targets.
  static constexpr const char* missingLabel = "NA";
  // Target k (0-based) as normalised, and as read; NaN when missing.
  double targetAt(int k) const { return k == 0 ? target : moreTargets[static_cast<std::size_t>(k - 1)]; }
  double rawTargetAt(int k) const { return k == 0 ? rawTarget : moreRawTargets[static_cast<std::size_t>(k - 1)]; }
  void setTargetAt(int k, double value) { (k == 0 ? target : moreTargets[static_cast<std::size_t>(k - 1)]) = value; }
  ~Molecule();
  // The graph points into this object, so it stays where it was built.
  Molecule(const Molecule&) = delete;
  Molecule& operator=(const Molecule&) = delete;

  // Releases atomSymbols, atomTypes, atomMap and valences.
  void lightenMolecule();

  // Element code of a symbol (whole word, case-sensitive); unknown symbols throw Fatal.
  static int translateU(const std::string& symbol);
  // The symbol of an element code 0..74, or nullptr outside that range.
  static const char* atomCodeSymbol(int code);
  // The inverse of translateU; "None" outside 0..74, as a model's vocabulary names
  // every other code.
  static std::string unTranslateU(int code);
  // Valence of a symbol; 3 for a symbol that is not in the element table.
  static int getValance(const std::string& symbol);
  // 6 for "S"; any other symbol throws Fatal with a diagnostic listing its atoms.
  int getValance2(const std::string& symbol) const;
  // Code of a mol2 atom type (a numbering of its own, 0..56); -1 for pseudo-atom types;
  // unknown types throw Fatal.
  static int translateMol2U(const std::string& type);

  int getBondType(int row, int col) const;
  // Prints the text and stores the sum of its characters (as signed bytes) into
  // atomMap[index]. Valid only before lightenMolecule.
  void setAtomMap(int index, const std::string& text);
  // Reads "avgweights" if present, then sets every atom weight to 1.0.
  void loadweights();

  // Prints each atom's higher-numbered bond partners. `first` and `second` hold numBonds
  // 1-based atom numbers each. Throws Fatal on an atom number outside 1..numAtoms or an
  // atom with more than 10 higher-numbered partners.
  void getCycles(const int* first, const int* second) const;

  // Reads the atom and bond sections of a Tripos mol2 description of this molecule (same
  // atom and bond counts). The stream must stand right after the name line of the
  // @<TRIPOS>MOLECULE section; it then holds, as words: the counts line (atoms, bonds,
  // substructures and two more fields), the molecule type, the charge type, one integer,
  // and "@<TRIPOS>ATOM"; the atom lines (number, name, x, y, z, type, substructure number,
  // substructure name, charge); "@<TRIPOS>BOND"; the bond lines (number, origin, target,
  // type). Fills x, y, z, atomCodes, partialCharges, mol2Types, atomSymbols, atomTypes and
  // valences (re-created if lightened) and the bond codes of bondTypes: 1, 2, 3 for "1",
  // "2", "3", 4 for "ar", 5 for "am", 6 for any other type. The Node records and the graph
  // keep what the connection table gave. Counts that differ from the molecule's, missing
  // section headers, bad numbers and atom numbers outside 1..numAtoms throw Fatal.
  void getMol2Info(std::istream& in);

 // "source: molecule i" (the record's file and position), for messages.
  std::string where() const;

 private:
  int index_;
  std::string source_;
};

// A list of molecules: pointer to the first, count.
using MoleculeList = std::pair<Molecule* const*, int>;
