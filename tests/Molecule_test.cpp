/*
 * Parses small molecule records and checks the stored atoms, bonds and charges, or the exact fatal
 * message, against values worked out by hand. Many tests edit one valid record with replaced, then
 * pass the text to parse when it should load or to refusal when it should not. The mol2 tests need
 * two steps in order: a connection table creates the molecule, then getMol2Info reads a second
 * stream into that same object and checks its counts against it. File text numbers atoms from 1,
 * while the arrays examined here are indexed from 0.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "Graph.h"
#include "Molecule.h"
#include "testSupport.h"

using testSupport::fatalMessage;

namespace {

// A valid record; each bad case below changes one field of it.
const std::string kRecord =
    "ethanolate\n"
    "  handmade\n"
    "\n"
    "  3  2  0  0  0  0  0  0  0  0999 V2000\n"
    "    0.0000    0.0000    0.0000 C   0  0  0  0  0\n"
    "    1.5000    0.0000    0.0000 C   0  0  0  0  0\n"
    "    2.0000    1.0000    0.0000 O   0  0  0  0  0\n"
    "  1  2  1  0  0  0\n"
    "  2  3  1  0  0  0\n"
    "M  CHG  1   3  -1\n"
    "M  END\n"
    "eth -0.77 -0.31\n";

// Changes the first occurrence only. A pattern that is not found fails the test, so a case cannot
// pass on an unedited record after kRecord has been altered.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
  const auto at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

// Swallows the reader's console notices; tests that check those construct the Molecule themselves.
// The default index and source are why later messages begin with "molecule 0".
std::unique_ptr<Molecule> parse(const std::string& text, int index = 0, const std::string& source = "") {
  std::istringstream in(text);
  testing::internal::CaptureStdout();
  auto m = std::make_unique<Molecule>(in, index, source);
  testing::internal::GetCapturedStdout();
  return m;
}

std::string refusal(const std::string& text) {
  return fatalMessage([&] {
    std::istringstream in(text);
    // The index and source reappear in the messages as "set.dat: molecule 7:", which the expected
    // texts below rely on.
    Molecule m(in, 7, "set.dat");
  });
}

}  // namespace

TEST(Molecule, ReadsAValidRecord) {
  const auto m = parse(kRecord);
  EXPECT_EQ(m->numAtoms, 3);
  EXPECT_EQ(m->numBonds, 2);
  EXPECT_EQ(m->token, "eth");
  EXPECT_DOUBLE_EQ(m->target, -0.77);
  // Reading alone leaves the target unscaled, so both fields hold the value from the file.
  EXPECT_DOUBLE_EQ(m->rawTarget, -0.77);
  EXPECT_DOUBLE_EQ(m->logP, -0.31);
  EXPECT_EQ(m->nodes[2]->atomCode, 3);
  // The atom line gives charge code 0; the -1 comes from the CHG entry "3  -1", whose atom 3 is
  // index 2.
  EXPECT_EQ(m->nodes[2]->charge, -1);
  EXPECT_DOUBLE_EQ(m->nodes[1]->x, 1.5);
  EXPECT_EQ(m->bondTypes[0][1], 1);
  EXPECT_EQ(m->bondTypes[2][1], 1);
  // Zero in the bond matrix means that the two atoms are not bonded.
  EXPECT_EQ(m->bondTypes[0][2], 0);
  // Entries stay at -1 until setAtomMap fills them.
  EXPECT_EQ(m->atomMap, std::vector<int>(3, -1));
  ASSERT_TRUE(m->graph);
  EXPECT_EQ(m->graph->numNodes, 3);
  // Compares addresses: the graph refers to the molecule's own node objects, not to copies.
  EXPECT_EQ(m->graph->nodes[1], m->nodes[1].get());
  // Releases the per-atom working arrays; calls that need them afterwards must refuse or rebuild
  // them.
  m->lightenMolecule();
  EXPECT_TRUE(m->atomSymbols.empty() && m->atomTypes.empty() && m->atomMap.empty() && m->valences.empty());
}

TEST(Molecule, RefusesMalformedRecordsNamingTheMolecule) {
  struct Case {
    const char* from;
    const char* to;
    const char* message;
  };
  // Messages are compared whole, including the newline. Cases such as "2b" and "1.5a00" require a
  // number to use up its entire word, so a valid beginning is not enough. The count limits are
  // tested just outside, at 10001 and 100001. Zero atoms with zero bonds is within range but has
  // its own message, while zero atoms with two bonds is reported as a contradiction.
  const Case cases[] = {
      {"  3  2  0", "  x  2  0", "set.dat: molecule 7: expected the atom count, found \"x\"\n"},
      {"  3  2  0", "  3 2b  0", "set.dat: molecule 7: expected the bond count, found \"2b\"\n"},
      {"1.5000", "1.5a00", "set.dat: molecule 7: expected the x coordinate of atom 2, found \"1.5a00\"\n"},
      {"C   0  0  0  0  0\n    1.5", "C   0  +  0  0  0\n    1.5",
       "set.dat: molecule 7: expected the charge code of atom 1, found \"+\"\n"},
      {"  2  3  1  0", "  2  3  1.5  0", "set.dat: molecule 7: expected the bond type of bond 2, found \"1.5\"\n"},
      {"eth -0.77", "eth abc", "set.dat: molecule 7: expected the target value, found \"abc\"\n"},
      {"-0.31", "nan", "set.dat: molecule 7: expected the logP value, found \"nan\"\n"},
      {"V2000", "V3000", "set.dat: molecule 7: expected a V2000 connection table, found V3000\n"},
      {"  3  2  0", " -3  2  0", "set.dat: molecule 7: expected an atom count between 0 and 10000, found -3\n"},
      {"  3  2  0", "  3 -2  0", "set.dat: molecule 7: expected a bond count between 0 and 100000, found -2\n"},
      {"  3  2  0", "10001  2  0", "set.dat: molecule 7: expected an atom count between 0 and 10000, found 10001\n"},
      {"  3  2  0", "  3 100001  0", "set.dat: molecule 7: expected a bond count between 0 and 100000, found 100001\n"},
      {"  3  2  0", "  0  2  0", "set.dat: molecule 7: expected no bonds in a record without atoms, found 2\n"},
      {"  3  2  0", "  0  0  0", "No Atoms! No Bonds! what daaa ffaaaa\n"},
      {"  2  3  1", "  2  4  1",
       "set.dat: molecule 7: expected the second atom number of bond 2 between 1 and 3, found 4\n"},
      {"  1  2  1", "  0  2  1", "set.dat: molecule 7: expected the first atom number of bond 1 between 1 and 3, found 0\n"},
      {"  2  3  1", "  3  3  1", "set.dat: molecule 7: bond 2 joins atom 3 to itself\n"},
      {"  2  3  1", "  2  3 -1", "set.dat: molecule 7: expected a bond type of 0 or more for bond 2, found -1\n"},
      {"CHG  1   3", "CHG  1   4",
       "set.dat: molecule 7: expected an atom number on the property line, entry 1 between 1 and 3, found 4\n"},
      {"CHG  1   3  -1", "CHG -1", "set.dat: molecule 7: expected a non-negative count on the CHG line, found -1\n"},
      {"M  CHG  1   3  -1\n", "A    3\nalias text\n", "set.dat: molecule 7: atom alias lines (A) are not supported\n"},
      {"M  CHG", "M  XYZ", "Unknown property XYZ\n"},
      {"O   0", "Xx  0", "***************** WARNING : Unknown symbol Xx\n******************\n"},
      {"O   0", "C.3 0", "***************** WARNING : Unknown symbol C.3\n******************\n"},
      {"O   0", "c   0", "***************** WARNING : Unknown symbol c\n******************\n"},
  };
  // Every case edits a fresh copy of kRecord, so each message results from one change.
  for (const Case& c : cases) EXPECT_EQ(refusal(replaced(kRecord, c.from, c.to)), c.message) << c.to;
}

TEST(Molecule, RefusesATruncatedRecordAtEveryLine) {
  // Cut a real record from the bundled data set at every line end before its last word.
  const std::string file = testSupport::readText(testSupport::sourceFile("data/esol.dat"));
  // Skips the first line of the data file, which precedes the first record.
  const std::size_t begin = file.find('\n') + 1;
  // Seven is the length of "M  END" with its newline, so end points to the start of the label
  // line.
  const std::size_t end = file.find("M  END\n", begin) + 7;  // the label line follows
  const std::string record = file.substr(begin, file.find('\n', end) + 1 - begin);
  // The uncut record must parse first; otherwise the refusals below could have some other cause.
  ASSERT_NO_THROW(parse(record));
  int cuts = 0;
  // at moves from one line start to the next, beginning with empty text. The last cut leaves out
  // only the "M  END" line and what follows, since the loop stops once at reaches the label line.
  for (std::size_t at = 0; at < end - begin; at = record.find('\n', at) + 1, ++cuts) {
    const std::string message = refusal(record.substr(0, at));
    EXPECT_NE(message.find("set.dat: molecule 7: expected "), std::string::npos) << at;
    EXPECT_NE(message.find(", found the end of the file\n"), std::string::npos) << message;
  }
  // Inside the label line: after the label and after the target.
  for (const char* tail : {"", "label", "label 1.5"}) {
    // The tails leave the record without its label, its target and its logP value in turn.
    const std::string message = refusal(record.substr(0, end - begin) + tail);
    EXPECT_NE(message.find(", found the end of the file\n"), std::string::npos) << message;
  }
  // Guards against a loop that passes because it hardly ran.
  EXPECT_GT(cuts, 60);
}

TEST(Molecule, ChargeCodesOfTheAtomLine) {
  // Codes 1 to 7 stand for a charge of 4 minus the code: 1 gives 3, 6 gives -2, and 4 gives 0.
  // Code 0 means no charge, and values outside the range, here 8 and -4, are kept as they are.
  const int expected[] = {0, 3, 2, 1, 0, -1, -2, -3, 8, -4};
  const int codes[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, -4};
  for (int k = 0; k < 10; ++k) {
    // The CHG line is removed first because it would replace the atom-line charge that this test
    // is about.
    const std::string text = replaced(replaced(kRecord, "M  CHG  1   3  -1\n", ""), "C   0  0  0  0  0\n    1.5",
                                      "C   0  " + std::to_string(codes[k]) + "  0  0  0\n    1.5");
    EXPECT_EQ(parse(text)->nodes[0]->charge, expected[k]) << codes[k];
  }
}

TEST(Molecule, BondTypeZeroCountsAsSingleBondBothWays) {
  // The ends are also swapped to "3  2", so the test covers a bond whose higher atom number comes
  // first.
  const auto m = parse(replaced(kRecord, "  2  3  1  0", "  3  2  0  0"));
  EXPECT_EQ(m->bondTypes[1][2], 1);
  EXPECT_EQ(m->bondTypes[2][1], 1);
  EXPECT_EQ(m->getBondType(2, 1), 1);
  EXPECT_EQ(m->graph->adjacency[2][1], 1);
}

TEST(Molecule, OneAtomWithoutBondsOrProperties) {
  // The record has one header line fewer than kRecord and is not aligned in columns, yet it must
  // still be read.
  const auto m = parse("x\ny\n  1  0  0  0  0  0  0  0  0  0999 V2000\n 0 0 0 Na 0 0 0 0 0\nM END\nna 1 2\n");
  EXPECT_EQ(m->numAtoms, 1);
  EXPECT_EQ(m->nodes[0]->atomCode, 11);
  // Even a single atom without bonds gets a row with two entries.
  EXPECT_EQ(m->bondStereo[0].size(), 2u);
  EXPECT_EQ(m->graph->numNodes, 1);
}

TEST(Molecule, FixtureRecords) {
  std::ifstream in(testSupport::fixture("small.dat"));
  std::string count;
  in >> count;
  testing::internal::CaptureStdout();
  // The declarators are initialised from left to right on one stream, so the order of the names
  // must follow the order of the records in the file.
  Molecule benzene(in, 0), glycinium(in, 1), methyl(in, 2), methanol(in, 3);
  const std::string out = testing::internal::GetCapturedStdout();
  // The exact match also shows that the four records together cause one radical notice and one
  // isotope notice, and nothing else.
  EXPECT_EQ(out, "RADICALS ********** \nISOTOPES ****** \n");

  EXPECT_EQ(benzene.bondTypes[0][5], 1);
  EXPECT_EQ(benzene.bondTypes[0][1], 2);
  // Atom-line charges (+1 on N, -1 on O4) are replaced by the charge line.
  EXPECT_EQ(glycinium.nodes[0]->charge, 1);
  // The charge goes back to 0 even though its atom line said -1: a charge line overrides the
  // atom-line charges as a whole.
  EXPECT_EQ(glycinium.nodes[3]->charge, 0);
  EXPECT_EQ(glycinium.valences[0], 3);
  EXPECT_EQ(methyl.nodes[0]->radical, 2);
  EXPECT_EQ(methyl.nodes[0]->massDiff, 1);
  EXPECT_EQ(methyl.nodes[1]->radical, 0);
  EXPECT_EQ(methyl.token, "me13");
  // Explicit hydrogens are ordinary atoms; the C-O bond of type 0 is a single bond.
  EXPECT_EQ(methanol.numAtoms, 6);
  EXPECT_EQ(methanol.nodes[5]->atomCode, 1);
  EXPECT_EQ(methanol.bondTypes[1][0], 1);
  EXPECT_DOUBLE_EQ(methanol.logP, -0.77);
}

TEST(Molecule, StereoParityIsOnlyNoted) {
  // Captured by hand because parse would discard the notice being checked.
  testing::internal::CaptureStdout();
  std::istringstream in(replaced(kRecord, "C   0  0  0  0  0\n    1.5", "C   0  0  1  0  0\n    1.5"));
  Molecule m(in);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "STEREO HERE *************\n");
  EXPECT_EQ(m.nodes[0]->stereoParity, 1);
}

TEST(Molecule, ElementAndMol2Tables) {
  struct Code {
    const char* symbol;
    int code, valence;
  };
  for (const Code& c : {Code{"C", 0, 4}, Code{"H", 1, 1}, Code{"S", 4, 2}, Code{"?", 35, 1}, Code{"R24", 74, 3},
                        Code{"Fe", 25, 0}, Code{"Ge", 47, 4}, Code{"Ag", 48, 3}, Code{"Nb", 66, 3}}) {
    // The three lookups are checked against each other as well as the table: symbol to code,
    // symbol to valence, and code back to symbol.
    EXPECT_EQ(Molecule::translateU(c.symbol), c.code) << c.symbol;
    EXPECT_EQ(Molecule::getValance(c.symbol), c.valence) << c.symbol;
    EXPECT_STREQ(Molecule::atomCodeSymbol(c.code), c.symbol);
  }
  // An unknown symbol gets valence 3 and no error, unlike Fe, which is listed with 0.
  EXPECT_EQ(Molecule::getValance("Xx"), 3);
  // 75 lies just past R24 at 74, and a code outside the table yields a null pointer.
  EXPECT_EQ(Molecule::atomCodeSymbol(75), nullptr);
  // The round trip would fail if two codes shared a symbol, since a symbol can only translate to
  // one of them.
  for (int code = 0; code < Molecule::numAtomCodes; ++code)
    EXPECT_EQ(Molecule::translateU(Molecule::atomCodeSymbol(code)), code);

  struct Mol2 {
    const char* type;
    int code;
  };
  for (const Mol2& t : {Mol2{"C.3", 0}, Mol2{"I", 28}, Mol2{"In", 28}, Mol2{"H", 56}, Mol2{"H.spc", 56},
                        Mol2{"H.t3p", 56}, Mol2{"Du.C", -1}, Mol2{"LP", -1}, Mol2{"Pb", 55}, Mol2{"N.am", 9}})
    EXPECT_EQ(Molecule::translateMol2U(t.type), t.code) << t.type;
  EXPECT_EQ(fatalMessage([] { Molecule::translateMol2U("C.9"); }), "Unknown symbol C.9\n");
}

TEST(Molecule, SmallHelpers) {
  auto m = parse(kRecord);
  testing::internal::CaptureStdout();
  m->setAtomMap(1, "AB");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "neighbourhood=AB\n");
  // The stored value equals the sum of the ASCII codes, 65 for A plus 66 for B.
  EXPECT_EQ(m->atomMap[1], 131);
  // Differs from getValance, which gives 2 for S.
  EXPECT_EQ(m->getValance2("S"), 6);
  EXPECT_EQ(fatalMessage([&] { m->getValance2("C"); }), "Unknown symbol C\n3 2\n0 0\n1.5 0\n");
  m->loadweights();
  EXPECT_EQ(m->atomWeights, std::vector<double>(3, 1.0));
  m->lightenMolecule();
  // Lightening has emptied atomMap, so the call must stop before it writes to an entry.
  EXPECT_NE(fatalMessage([&] { m->setAtomMap(0, "A"); }).find("setAtomMap"), std::string::npos);
}

namespace {

// The connection table of the mol2 fixture's molecule (the pseudo-atom as "?").
const std::string kBenzamide =
    "benzamide\nhandmade\n 10 10  0  0  0  0  0  0  0  0999 V2000\n"
    " 1.2 0.7 0 C 0 0 0 0 0\n 0 1.4 0 C 0 0 0 0 0\n -1.2 0.7 0 C 0 0 0 0 0\n -1.2 -0.7 0 C 0 0 0 0 0\n"
    " 0 -1.4 0 C 0 0 0 0 0\n 1.2 -0.7 0 C 0 0 0 0 0\n 2.5 1.4 0 C 0 0 0 0 0\n 2.5 2.6 0 O 0 0 0 0 0\n"
    " 3.7 0.7 0 N 0 0 0 0 0\n 4.9 1.4 0 ? 0 0 0 0 0\n"
    " 1 2 4 0 0 0\n 2 3 4 0 0 0\n 3 4 4 0 0 0\n 4 5 4 0 0 0\n 5 6 4 0 0 0\n 6 1 4 0 0 0\n"
    " 1 7 1 0 0 0\n 7 8 2 0 0 0\n 7 9 1 0 0 0\n 9 10 1 0 0 0\nM  END\nbza 1 0\n";

// The mol2 fixture with the stream placed after the molecule section's name line.
std::istringstream mol2After(const std::string& from = "", const std::string& to = "") {
  // Works on the fixture's text in memory, so an edit for one case never reaches the file.
  std::string text = testSupport::readText(testSupport::fixture("benzamide.mol2"));
  if (!from.empty()) text = replaced(text, from, to);
  std::istringstream in(text);
  std::string line;
  std::getline(in, line);  // @<TRIPOS>MOLECULE
  std::getline(in, line);  // name
  // Returning the string stream by value keeps its read position, so the caller continues after
  // the name line.
  return in;
}

}  // namespace

TEST(Molecule, Mol2AtomTypesChargesAndBondCodes) {
  const auto m = parse(kBenzamide);
  m->lightenMolecule();  // the reader re-creates what lightening released
  std::istringstream in = mol2After();
  m->getMol2Info(in);
  EXPECT_EQ(m->mol2Types, "C.ar C.ar C.ar C.ar C.ar C.ar C.2 O.2 N.am Du ");
  // The atom codes come from the mol2 type and not the element: carbon is 3 as C.ar but 1 as C.2,
  // and Du has -1.
  EXPECT_EQ(m->atomCodes, (std::vector<int>{3, 3, 3, 3, 3, 3, 1, 13, 9, -1}));
  // Symbols are the mol2 types cut at the dot, so C.ar becomes C.
  EXPECT_EQ(m->atomSymbols, (std::vector<std::string>{"C", "C", "C", "C", "C", "C", "C", "O", "N", "Du"}));
  EXPECT_EQ(m->atomTypes, m->atomSymbols);
  EXPECT_EQ(m->valences, (std::vector<int>{4, 4, 4, 4, 4, 4, 4, 2, 3, 3}));
  EXPECT_EQ(m->partialCharges,
            (std::vector<double>{-0.06, -0.12, -0.11, -0.1, -0.11, -0.12, 0.55, -0.55, -0.4, 0}));
  EXPECT_DOUBLE_EQ(m->x[9], 4.9);
  EXPECT_DOUBLE_EQ(m->y[7], 2.6);
  struct Bond {
    int a, b, code;
  };
  // The mol2 codes overwrite the connection table's types in both directions. Bonds 6-8 and 8-9
  // were both type 1 there and are now 5 and 6.
  for (const Bond& b : {Bond{0, 1, 4}, Bond{5, 0, 4}, Bond{0, 6, 1}, Bond{6, 7, 2}, Bond{6, 8, 5}, Bond{8, 9, 6}}) {
    EXPECT_EQ(m->bondTypes[b.a][b.b], b.code) << b.a << "-" << b.b;
    EXPECT_EQ(m->bondTypes[b.b][b.a], b.code) << b.a << "-" << b.b;
  }
  // The atom records keep the element codes of the connection table.
  EXPECT_EQ(m->nodes[9]->atomCode, 35);
}

TEST(Molecule, Mol2RefusesWhatItCannotRead) {
  struct Case {
    const char* from;
    const char* to;
    const char* message;
  };
  // Section headers must match as whole words, so ATOMS is refused for ATOM. Counts must agree
  // with the molecule already parsed, and deleting the final bond line makes the reader run into
  // the end of the stream.
  const Case cases[] = {
      {"    10     9    10", "    10     9    11",
       "molecule 0 (mol2): expected the target atom of mol2 bond 10 between 1 and 10, found 11\n"},
      {"     1     1     2", "     1     0     2",
       "molecule 0 (mol2): expected the origin atom of mol2 bond 1 between 1 and 10, found 0\n"},
      {" 10 10 1", " 10 9 1",
       "molecule 0 (mol2): expected 10 atoms and 10 bonds in the mol2 counts line, found 10 and 9\n"},
      {"@<TRIPOS>ATOM", "@<TRIPOS>ATOMS", "molecule 0 (mol2): expected @<TRIPOS>ATOM before the mol2 atom lines\n"},
      {"@<TRIPOS>BOND", "@<TRIPOS>SUBSTRUCTURE",
       "molecule 0 (mol2): expected @<TRIPOS>BOND before the mol2 bond lines\n"},
      {"-0.4000", "-0.4x", "molecule 0 (mol2): expected the charge of mol2 atom 9, found \"-0.4x\"\n"},
      {"N.am", "N.xx", "Unknown symbol N.xx\n"},
      {"    10     9    10    du\n", "", "molecule 0 (mol2): expected the number of mol2 bond 10, found the end of the file\n"},
  };
  for (const Case& c : cases) {
    // A new molecule for each case, because a refused read may already have changed the previous
    // one.
    const auto m = parse(kBenzamide);
    std::istringstream in = mol2After(c.from, c.to);
    EXPECT_EQ(fatalMessage([&] { m->getMol2Info(in); }), c.message) << c.to;
  }
}

TEST(Molecule, GetCyclesListsHigherPartners) {
  // Raises the bond count to 3 and inserts the matching bond 1-3 before the property line, closing
  // a three-membered ring.
  const auto m = parse(replaced(replaced(kRecord, "  3  2  0", "  3  3  0"), "M  CHG", "  1  3  1  0  0  0\nM  CHG"));
  // The second pair is given as 3, 2 but is printed as "2 3", because a bond is listed under its
  // lower-numbered atom.
  const int first[] = {1, 3, 1}, second[] = {2, 2, 3};
  testing::internal::CaptureStdout();
  m->getCycles(first, second);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "The atoms and there connections \n1 2\n1 3\n2 3\n");
  // Paired with first, the second bond becomes 3-4, and the molecule has only three atoms.
  const int outside[] = {1, 4, 1};
  EXPECT_EQ(fatalMessage([&] { m->getCycles(first, outside); }),
            "molecule 0: getCycles: bond 2 names atom 4, outside 1 to 3\n");

  // A centre with eleven higher-numbered partners overflows its ten slots.
  std::string star = "star\nx\n 12 11  0  0  0  0  0  0  0  0999 V2000\n";
  for (int i = 0; i < 12; ++i) star += " 0 0 0 C 0 0 0 0 0\n";
  // Eleven bonds all start at atom 1 and lead to atoms 2 to 12, one more than the limit of ten.
  std::vector<int> centre(11, 1), leaves;
  for (int i = 2; i <= 12; ++i) star += " 1 " + std::to_string(i) + " 1 0 0 0\n", leaves.push_back(i);
  const auto s = parse(star + "M  END\nstar 0 0\n");
  EXPECT_EQ(fatalMessage([&] { s->getCycles(centre.data(), leaves.data()); }),
            "molecule 0: getCycles: atom 1 has more than 10 higher-numbered bond partners\n");
}
