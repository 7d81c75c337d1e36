// Inputs that would otherwise be converted into the wrong molecule or value,
// refused before the chemistry library is reached, or outputs that would
// destroy an input.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "ConnectionTableCheck.h"
#include "Converter.h"
#include "General.h"
#include "SmilesAtomCount.h"
#include "TestFiles.h"

namespace {

// Binary mode writes line ends and NUL characters unchanged. The unnamed stream closes before the
// path is returned, so the file is complete.
std::string writeTemp(const std::string& name, const std::string& text) {
  const std::string path = tempPath(name);
  std::ofstream(path, std::ios::binary) << text;
  return path;
}

// Fits inputs whose header names the columns id, smiles and y; the SMILES column is left at its
// default.
ConvertOptions csvOptions(const std::string& input) {
  ConvertOptions o;
  o.input = input;
  o.output = tempPath("out.dat");
  o.index = o.output + ".ids";
  o.targetCol = "y";
  o.idCol = "id";
  return o;
}

// Gives the message of the Fatal that stopped the run, or an empty string when the run finished,
// so comparing with "" checks for success.
std::string fatalText(const ConvertOptions& o) {
  std::ostringstream report;
  try {
    convert(o, report);
  } catch (const Fatal& e) {
    return e.message();
  }
  return "";
}

TEST(InputFaults, CsvRowsThatWouldReadAsAnotherMoleculeOrValueAreSkipped) {
  struct Case {
    std::string row;
    const char* reason;
  };
  // The NUL row passes its length of 10, because a string built from the literal alone would end
  // at the NUL. The last row has one atom more than the limit.
  const Case cases[] = {
      {"extra,CCO,1,5", "row has 4 fields, the header 3"},  // decimal comma: would read target 1
      {"blank,C CO,1", "SMILES \"C CO\" holds a blank at character 2"},  // would read methane
      {"tab,\"C\tCO\",1", "holds a tab at character 2"},
      {std::string("nul,C\0CO,1", 10), "holds a NUL character at character 2"},
      {"big," + std::string(1001, 'C') + ",1", "at least 1001 atoms, more than the converter's limit of 1000"},
  };
  for (const Case& c : cases) {
    const std::string input = writeTemp("in.csv", "id,smiles,y\ngood,CCO,0.5\n" + c.row + "\n");
    std::ostringstream report;
    const auto start = std::chrono::steady_clock::now();
    const ConvertSummary s = convert(csvOptions(input), report);
    EXPECT_EQ(s.converted, 1) << c.reason;
    EXPECT_EQ(s.skipped, 1) << c.reason;
    const std::string r = report.str();
    // The id is the text before the first comma, which holds for each of these rows.
    const std::string id = c.row.substr(0, c.row.find(','));
    EXPECT_NE(r.find("skipped row 1 (line 3, id \"" + id + "\"): "), std::string::npos) << r;
    EXPECT_NE(r.find(c.reason), std::string::npos) << r;
    // The large one is refused on its text, not after minutes in the chemistry library.
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 30.0);
  }
}

TEST(InputFaults, HeaderNamingAChosenColumnTwiceIsRefused) {
  const std::string input = writeTemp("in.csv", "id,smiles,y,smiles\na,CCO,1,C\n");
  // The columns in the message count from 1.
  EXPECT_NE(fatalText(csvOptions(input)).find("the header names column \"smiles\" twice (columns 2 and 4)"),
            std::string::npos);
  // A column not chosen may repeat.
  const std::string other = writeTemp("other.csv", "id,smiles,y,note,note\na,CCO,1,x,z\n");
  EXPECT_EQ(fatalText(csvOptions(other)), "");
}

TEST(InputFaults, SmilesAtomCountIsALowerBoundOfTheHeavyAtoms) {
  // Hydrogens in brackets are not counted, so the fourth text gives O, C and Hg. The wildcard
  // counts as an atom. Outside brackets "Cs" is a carbon and an aromatic sulphur, so the last text
  // gives 4, while [Ho] is one atom.
  const std::pair<const char*, long> cases[] = {
      {"CCO", 3},         {"c1ccccc1", 6},    {"ClCBr", 3},   {"[2H]OC([H])([H])[Hg]", 3},
      {"[nH]1cccc1", 5},  {"C[N+](=O)[O-]", 4}, {"*C", 2},    {"[CH3][Ho]Cs", 4},
  };
  for (const auto& [smiles, atoms] : cases) EXPECT_EQ(smilesHeavyAtomCount(smiles), atoms) << smiles;
}

std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) lines.push_back(line);
  return lines;
}

std::string v2000(const std::string& counts, const std::string& lastBond) {
  return "m\n  x\n\n" + counts +
         "  0  0  0  0  0  0  0  0999 V2000\n"
         "    0.0000    0.0000    0.0000 C   0  0\n"
         "    1.5000    0.0000    0.0000 C   0  0\n"
         "    2.0000    1.0000    0.0000 O   0  0\n"
         "  1  2  1  0\n" + lastBond + "\nM  END\n";
}

// The atoms are numbered 1, 2 and 7, so a check that took these numbers for positions would fail:
// "2 7" is a good bond, while "2 3" names no atom although the table has three.
std::string v3000(const std::string& counts, const std::string& lastBond) {
  return "v\n  x\n\n  0  0  0  0  0  0  0  0  0  0999 V3000\nM  V30 BEGIN CTAB\nM  V30 COUNTS " + counts +
         " 0 0 0\nM  V30 BEGIN ATOM\nM  V30 1 C 0 0 0 0\nM  V30 2 C 1.3 0.75 0 0\nM  V30 7 O 2.6 0 0 0\n"
         "M  V30 END ATOM\nM  V30 BEGIN BOND\nM  V30 1 1 1 2\nM  V30 2 1 " + lastBond +
         "\nM  V30 END BOND\nM  V30 END CTAB\nM  END\n";
}

// The chemistry library leaks what it built when it refuses these, so they
// must not reach it (the sanitizer build runs this test with leak checks).
TEST(InputFaults, ConnectionTablesTheLibraryWouldRefuseAreCheckedFirst) {
  struct Case {
    std::string table;
    const char* reason;  // "" = passed on
  };
  // The last two tables declare far more than they list, so the declared counts alone must be
  // enough to refuse them.
  const Case cases[] = {
      {v2000("  3  2", "  2  3  1  0"), ""},
      {v2000("  3  2", "  2  9  1  0"), "bond on line 9 of the record joins atoms 2 and 9, but the table has no atom 9"},
      {v2000("  3  2", "  2  2  1  0"), "bond on line 9 of the record joins atom 2 to itself"},
      {v2000("  3  2", "  2  1  2  0"), "bond on line 9 of the record joins atoms 1 and 2 again (line 8)"},
      {v3000("3 2", "2 7"), ""},  // atoms are named by their own numbers
      {v3000("3 2", "2 3"), "joins atoms 2 and 3, but the table has no atom 3"},
      {v3000("3 2", "7 7"), "joins atom 7 to itself"},
      {v3000("3 2", "2 1"), "joins atoms 1 and 2 again"},
      {v3000("1001 2", "2 7"), "1001 atoms, more than the converter's limit of 1000"},
      {v3000("3 200000", "2 7"), "200000 bonds, more than the reader's limit of 100000"},
  };
  for (const Case& c : cases) {
    // The check is first called directly, which ties each reason to it and not to the converter
    // around it.
    const std::string why = checkConnectionTable(linesOf(c.table));
    if (*c.reason == '\0')
      EXPECT_EQ(why, "") << c.table;
    else
      EXPECT_NE(why.find(c.reason), std::string::npos) << why;
  }
  // Through the converter, every case of the table in one SD file: each refused
  // record is skipped with its reason, the others converted.
  ConvertOptions o;
  o.format = ConvertOptions::Format::sdf;
  std::string sd;
  int passed = 0;
  for (const Case& c : cases) {
    sd += c.table + "$$$$\n";
    // The comparison adds 1 for each table that should pass, so the totals below follow the table
    // when cases are added.
    passed += *c.reason == '\0';
  }
  o.input = writeTemp("in.sdf", sd);
  o.output = tempPath("out.dat");
  o.index = o.output + ".ids";
  std::ostringstream report;
  const ConvertSummary s = convert(o, report);
  EXPECT_EQ(s.converted, passed);
  EXPECT_EQ(s.skipped, static_cast<long>(std::size(cases)) - passed);
  for (std::size_t row = 0; row < std::size(cases); ++row) {
    if (*cases[row].reason == '\0') continue;
    // The bracket ends the number, so a search for row 1 would not stop at row 10.
    const std::string line = "skipped row " + std::to_string(row) + " (";
    const std::size_t at = report.str().find(line);
    // Asserted because substr throws when it is given a position that was not found.
    ASSERT_NE(at, std::string::npos) << line << "\n" << report.str();
    // Cut down to this row's own line, so a reason printed for another row cannot satisfy the
    // check.
    const std::string said = report.str().substr(at, report.str().find('\n', at) - at);
    EXPECT_NE(said.find(cases[row].reason), std::string::npos) << said;
  }
  EXPECT_NE(report.str().find("skipped row 2 (line 23, id \"m\"): bond on line 9 of the record joins atom 2 to itself"),
            std::string::npos) << report.str();
}

TEST(InputFaults, OutputsNamingAnInputOrEachOtherAreRefusedBeforeWriting) {
  const std::string csv = "id,smiles,y\na,CCO,1\n";
  const std::string input = writeTemp("in.csv", csv);
  const std::string dir = ::testing::TempDir();
  const std::string link = tempPath("link.csv"), hard = tempPath("hard.csv");
  // Links left by an earlier run must go first, since symlink and link fail when the name exists.
  std::remove(link.c_str());
  std::remove(hard.c_str());
  ASSERT_EQ(symlink(input.c_str(), link.c_str()), 0);
  // A hard link is a second name for the same file with no path leading back to the first, so
  // comparing resolved paths would not find it.
  ASSERT_EQ(::link(input.c_str(), hard.c_str()), 0);
  struct Case {
    std::string output, index, message;
  };
  const std::string out = tempPath("out.dat");
  // Removed so that the check in the loop shows that this run wrote nothing.
  std::remove(out.c_str());
  // In the last case two spellings name one file that does not exist yet, so the files themselves
  // cannot be compared. Its substr relies on the temporary path starting with the test directory.
  const Case cases[] = {
      {input, out + ".ids", "-o " + input + " is the same file as the input"},
      {hard, out + ".ids", "is the same file as the input"},  // another name of the same file
      {out, link, "--index " + link + " is the same file as the input"},
      {out, dir + "/./" + out.substr(dir.size()), "is the same file as the data set (-o)"},  // neither exists yet
  };
  for (const Case& c : cases) {
    ConvertOptions o = csvOptions(input);
    o.output = c.output;
    o.index = c.index;
    EXPECT_NE(fatalText(o).find(c.message), std::string::npos) << c.message;
    // Checked after each case, because a refusal that came after the input had been opened for
    // writing would be too late.
    EXPECT_EQ(readText(input), csv);
    EXPECT_FALSE(std::ifstream(out).good());
  }
}

// The data set and its index belong together: a new data set beside a missing or old index would
// give its records the wrong rows.
TEST(InputFaults, DataSetIsNotReplacedWhenItsIndexCannotBeWritten) {
  const std::string input = writeTemp("in.csv", "id,smiles,y\na,CCO,1\n");
  ConvertOptions o = csvOptions(input);
  const std::string before = "an older data set\n";
  std::ofstream(o.output) << before;
  // The directory does not exist, so the index cannot be opened for writing.
  o.index = tempPath("no/such/directory/out.ids");
  EXPECT_NE(fatalText(o).find("cannot write " + o.index), std::string::npos);
  EXPECT_EQ(readText(o.output), before);
}

}  // namespace
