/*
 * Builds records by hand, writes them to a string stream and checks the exact text. Layout,
 * spacing and line order are all part of what is tested, because the reader splits lines into
 * words. One small molecule serves as the base for the layout and radical tests, and a 120-atom
 * ring pushes the columns past their usual width.
 */
#include "RecordWriter.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace tarnel;

namespace {

// An atom lists x, y, z, symbol, mass difference, charge and radical. The y of -0.00001 rounds to
// zero at four decimals and must print without a minus sign.
Record nitromethane() {
  Record r;
  r.name = "nitro";
  r.atoms = {{0, 0, 0, "C", 0, 0, 0}, {1.299, 0.75, 0, "N", 0, 1, 0},
             {2.5981, -0.00001, 0, "O", 0, 0, 0}, {1.299, 2.25, 0, "O", 0, -1, 0}};
  r.bonds = {{1, 2, 1}, {2, 3, 2}, {2, 4, 1}};
  r.target = "0.26";
  r.logP = "-0.1071";
  return r;
}

TEST(RecordWriter, WritesTheReadersLayout) {
  std::ostringstream out;
  writeRecord(out, nitromethane());
  EXPECT_EQ(out.str(),
            "nitro\nconverted\n\n"
            "  4   3  0  0  0  0  0  0  0  0999 V2000\n"
            "    0.0000    0.0000    0.0000 C   0  0  0  0  0\n"
            "    1.2990    0.7500    0.0000 N   0  3  0  0  0\n"
            "    2.5981    0.0000    0.0000 O   0  0  0  0  0\n"
            "    1.2990    2.2500    0.0000 O   0  5  0  0  0\n"
            "  1  2  1  0  0  0\n"
            "  2  3  2  0  0  0\n"
            "  2  4  1  0  0  0\n"
            "M  CHG  2   2   1   4  -1\n"
            "M  END\n"
            "nitro 0.26 -0.1071\n");
}

TEST(RecordWriter, WideNumbersStaySeparateWords) {
  Record r;
  r.name = "big";
  for (int i = 0; i < 120; ++i) r.atoms.push_back({-123456.0, 0, 0, "C", -2, i < 10 ? 1 : 0, 0});
  for (int i = 1; i < 120; ++i) r.bonds.push_back({i, i + 1, 1});
  // Closes the chain of 119 bonds into a ring, giving 120 bonds, so both counts have three digits.
  r.bonds.push_back({120, 1, 1});
  std::ostringstream out;
  writeRecord(out, r);
  std::istringstream lines(out.str());
  std::string line;
  // Skips the name, the "converted" line and the blank line; the fourth read gets the counts.
  std::getline(lines, line);
  std::getline(lines, line);
  std::getline(lines, line);
  std::getline(lines, line);
  EXPECT_EQ(line.substr(0, 8), "120 120 ");  // never "120120"
  std::getline(lines, line);
  std::istringstream words(line);
  std::vector<std::string> w{std::istream_iterator<std::string>(words), {}};
  // The first coordinate takes 12 characters where the column has 10, yet it must remain a word of
  // its own. Charge +1 appears as code 3.
  EXPECT_EQ(w, (std::vector<std::string>{"-123456.0000", "0.0000", "0.0000", "C", "-2", "3", "0", "0", "0"}));
  // Ten charges: a full line of eight pairs, then one of two.
  const std::string text = out.str();
  EXPECT_NE(text.find("M  CHG  8   1   1   2   1"), std::string::npos);
  EXPECT_NE(text.find("M  CHG  2   9   1  10   1\n"), std::string::npos);
  EXPECT_NE(text.find(" 119 120  1  0  0  0\n 120  1  1  0  0  0\n"), std::string::npos);
}

TEST(RecordWriter, ChargeCodes) {
  // Within three units of zero the code is 4 minus the charge, so -1 gives 5 and +3 gives 1.
  // Neutral atoms and charges beyond that range give 0.
  const int charges[] = {-4, -3, -2, -1, 0, 1, 2, 3, 4};
  const int codes[] = {0, 7, 6, 5, 0, 3, 2, 1, 0};
  for (int i = 0; i < 9; ++i) EXPECT_EQ(chargeCode(charges[i]), codes[i]) << charges[i];
}

TEST(RecordWriter, RadicalLine) {
  Record r = nitromethane();
  r.atoms[0].radical = 2;
  std::ostringstream out;
  writeRecord(out, r);
  // The radical line follows the charges and uses the same form: one pair, atom 1, value 2.
  EXPECT_NE(out.str().find("M  CHG  2   2   1   4  -1\nM  RAD  1   1   2\nM  END\n"), std::string::npos);
}

}  // namespace
