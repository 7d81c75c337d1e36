/*
 * Runs the converter on small CSV and SD inputs and compares the data set, the index and the
 * report with expected text. Options are filled in by hand or parsed from an argument list, and
 * convert then writes to temporary paths that the tests read back. Bad options, and runs that can
 * convert nothing, must end in a Fatal, while a single bad row only adds a line to the report.
 */
#include "Converter.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "General.h"
#include "TestFiles.h"

namespace {

// Shared starting point for the CSV tests, which change single fields of it. The output and index
// paths are temporary, and the format keeps its default.
ConvertOptions brokenCsv() {
  ConvertOptions o;
  o.input = CONVERT_TEST_DATA "/broken.csv";
  o.output = tempPath("out.dat");
  o.index = o.output + ".ids";
  o.idCol = "name";
  o.targetCol = "solubility, log mol/L";  // a header with a comma, quoted in the file
  return o;
}

// Each record's label line: the word after "M  END".
std::vector<std::string> labelLines(const std::string& dataSet) {
  std::vector<std::string> labels;
  std::istringstream lines(dataSet);
  std::string line;
  // The second getline runs only after a match and moves on to the label line, so that line is not
  // itself tested as a marker.
  while (std::getline(lines, line))
    if (line == "M  END" && std::getline(lines, line)) labels.push_back(line);
  return labels;
}

TEST(Converter, ConvertsGoodRowsAndReportsEachBadOne) {
  const ConvertOptions o = brokenCsv();
  std::ostringstream report;
  const ConvertSummary s = convert(o, report);
  EXPECT_EQ(s.read, 10);
  EXPECT_EQ(s.converted, 5);
  EXPECT_EQ(s.skipped, 5);

  const std::string dataSet = readText(o.output);
  // Without a header for several targets, the data set opens with its record count.
  EXPECT_EQ(dataSet.substr(0, 2), "5\n");
  // A label line holds the name, the target and logP. Blanks in a name become underscores, so the
  // name stays one word and the other values keep their places.
  EXPECT_EQ(labelLines(dataSet),
            (std::vector<std::string>{"ethanol 0.5 -0.0014", "acetic_acid,_glacial 1.22 0.0909",
                                      "benzene_\"aromatic\" -1.64 1.6866", "nitromethane 0.26 -0.1071",
                                      "heavy_water 1.5 -0.8247"}));
  // The index gives the record number, the source row and the unchanged id. Record 2 comes from
  // row 6 because rows 2 to 5 were skipped.
  EXPECT_EQ(readText(o.index),
            "0\t0\tethanol\n1\t1\tacetic acid, glacial\n2\t6\tbenzene \"aromatic\"\n"
            "3\t7\tnitromethane\n4\t9\theavy water\n");

  const std::string r = report.str();
  const char* expected[] = {
      "skipped row 2 (line 4, id \"broken ring\"): cannot parse SMILES \"C1CC\"",
      "skipped row 3 (line 5, id \"xenon\"): element Xe is not in the reader's element table",
      "skipped row 4 (line 6, id \"no target\"): no target value",
      "skipped row 5 (line 7, id \"word target\"): target \"abc\" is not a number",
      "skipped row 8 (line 10, id \"short row\"): row has 2 fields, expected at least 3",
      "converted 5 of 10 molecules",
  };
  for (const char* e : expected) EXPECT_NE(r.find(e), std::string::npos) << e << "\nin:\n" << r;
  EXPECT_EQ(std::count(r.begin(), r.end(), '\n'), 6);  // one line per skip, one summary
}

TEST(Converter, PredictionSetsWithoutTargetsAndWithoutIds) {
  ConvertOptions o = brokenCsv();
  o.targetCol.clear();
  o.idCol.clear();
  o.logPCol = "solubility, log mol/L";  // any numeric column will do as given logP
  std::ostringstream report;
  const ConvertSummary s = convert(o, report);
  // Still 5, because the empty cell and the word in this column are refused as logP just as they
  // were as a target.
  EXPECT_EQ(s.converted, 5);
  const std::vector<std::string> labels = labelLines(readText(o.output));
  ASSERT_EQ(labels.size(), 5u);
  EXPECT_EQ(labels[0], "mol0 0 0.5");   // names from the row, target 0, logP as given
  EXPECT_EQ(labels[2], "mol6 0 -1.64");
  // The eight characters are two whole index lines, each with a record number and a row but no
  // third field.
  EXPECT_EQ(readText(o.index).substr(0, 8), "0\t0\n1\t1\n");  // no id column without ids
}

TEST(Converter, SdFilesV2000AndV3000WithProperties) {
  ConvertOptions o;
  o.format = ConvertOptions::Format::sdf;
  o.input = CONVERT_TEST_DATA "/props.sdf";
  o.output = tempPath("out.dat");
  o.index = o.output + ".ids";
  o.targetProp = "solubility";
  o.logPProp = "clogp";
  std::ostringstream report;
  const ConvertSummary s = convert(o, report);
  EXPECT_EQ(s.read, 5);
  EXPECT_EQ(s.converted, 3);
  const std::string dataSet = readText(o.output);
  // The last number is the clogp item as given, not a computed logP.
  EXPECT_EQ(labelLines(dataSet), (std::vector<std::string>{"ethanol 1.1 -0.31", "acetate_ion 0.25 -1.5",
                                                           "deuterated_methanol 1.3 -0.4"}));
  // The V3000 charge and the V2000 isotope line arrive in the record; the
  // hydrogen with an isotope is kept as an atom.
  EXPECT_NE(dataSet.find("M  CHG  1   3  -1\n"), std::string::npos);
  // The 1 after H is the mass difference of deuterium, 2 - 1.
  EXPECT_NE(dataSet.find(" H   1  0  0  0  0\n"), std::string::npos);
  EXPECT_EQ(readText(o.index), "0\t0\tethanol\n1\t1\tacetate ion\n2\t4\tdeuterated methanol\n");
  const std::string r = report.str();
  // A broken table in the middle costs only its own record: row 4 is still read and converted.
  EXPECT_NE(r.find("skipped row 2 (line 44, id \"truncated\"): cannot read the connection table"),
            std::string::npos) << r;
  EXPECT_NE(r.find("skipped row 3 (line 58, id \"no solubility\"): no data item <solubility>"),
            std::string::npos) << r;
}

TEST(Converter, FailsOnlyWhenNothingCanBeConverted) {
  const std::string path = tempPath("all_bad.csv");
  // The unnamed stream closes at the end of this statement, so the file is complete before convert
  // reads it. Its first row has an unclosed ring and its second an element the reader lacks.
  std::ofstream(path) << "smiles,y\nC1CC,1\n[Xe],2\n";
  ConvertOptions o = brokenCsv();
  o.input = path;
  o.idCol.clear();
  o.targetCol = "y";
  std::ostringstream report;
  EXPECT_THROW(convert(o, report), Fatal);
  EXPECT_FALSE(std::ifstream(o.output).good());  // nothing written

  o.targetCol = "no such column";
  // Caught by hand because the message is checked too, not only the type of the exception.
  try {
    convert(o, report);
    FAIL() << "a missing column must stop the run";
  } catch (const Fatal& e) {
    EXPECT_NE(std::string(e.message()).find("no column \"no such column\""), std::string::npos);
  }
  o.input = tempPath("missing.csv");
  EXPECT_THROW(convert(o, report), Fatal);
}

TEST(Converter, CommandLine) {
  const char* args[] = {"tarnelConvert", "in.sdf", "-o", "x.dat", "--target-prop", "y", "--aromatic"};
  // The format follows from the input's name and the index path from the output's, as neither is
  // given here.
  const ConvertOptions o = parseConvertOptions(7, const_cast<char**>(args));
  EXPECT_EQ(o.format, ConvertOptions::Format::sdf);
  EXPECT_EQ(o.index, "x.dat.ids");
  EXPECT_EQ(o.targetProp, "y");
  EXPECT_TRUE(o.record.aromatic);
  EXPECT_FALSE(o.record.explicitH);

  const std::vector<std::vector<const char*>> bad = {
      {"tarnelConvert", "in.csv"},                                      // no -o
      {"tarnelConvert", "-o", "x.dat"},                                 // no input
      {"tarnelConvert", "in.csv", "-o"},                                // flag without value
      {"tarnelConvert", "in.csv", "-o", "x", "--target-prop", "y"},     // SD option on CSV
      {"tarnelConvert", "in.sdf", "-o", "x", "--target-col", "y"},      // CSV option on SD
      {"tarnelConvert", "in.csv", "-o", "x", "--frobnicate"},
  };
  // Each list must be refused while parsing, before a file is opened; the comments beside the
  // lists name the fault.
  for (const auto& b : bad)
    EXPECT_THROW(parseConvertOptions(static_cast<int>(b.size()), const_cast<char**>(b.data())), Fatal);
}

}  // namespace

TEST(Converter, SeveralTargetsGetAHeaderAndNAForEachMissingLabel) {
  // CSV: an empty cell is a missing label, a row without any label is skipped.
  ConvertOptions o;
  o.input = tempPath("two.csv");
  o.output = tempPath("two.dat");
  o.index = o.output + ".ids";
  {
    // The inner block closes the file before the converter opens it. Rows 0, 1 and 4 have at least
    // one good label, row 2 has none, and row 3 has a word where a number belongs, which is an
    // error and not a missing label.
    std::ofstream csv(o.input);
    csv << "smiles,a,b c\nCCO,1.5,\nCCN,,-2\nCCC,,\nCCCl,x,3\nCO,0,1e-3\n";
  }
  o.targetCol = "a";
  o.moreTargetCols = {"b c"};
  std::ostringstream report;
  EXPECT_EQ(convert(o, report).converted, 3);
  const std::string dataSet = readText(o.output);
  // The inner find locates the first line end and the outer one the second, so both opening lines
  // are compared: the targets header with its blank made an underscore, then the record count.
  EXPECT_EQ(dataSet.substr(0, dataSet.find('\n', dataSet.find('\n') + 1) + 1), "targets 2 a b_c\n3\n");
  std::vector<std::string> targets;
  for (const std::string& line : labelLines(dataSet))  // the words between the label and logP
    targets.push_back(line.substr(line.find(' ') + 1, line.rfind(' ') - line.find(' ') - 1));
  // Numbers are copied as written, so 1e-3 is not turned into 0.001.
  EXPECT_EQ(targets, (std::vector<std::string>{"1.5 NA", "NA -2", "0 1e-3"}));
  const std::string r = report.str();
  EXPECT_NE(r.find("skipped row 2 (line 4): no target value in any of the 2 target columns"), std::string::npos) << r;
  // Targets are numbered from 1 in the message, unlike rows.
  EXPECT_NE(r.find("skipped row 3 (line 5): target 1 \"x\" is not a number"), std::string::npos) << r;

  // SD: a missing data item is a missing label.
  ConvertOptions sd;
  sd.input = CONVERT_TEST_DATA "/props.sdf";
  sd.output = tempPath("two_sd.dat");
  sd.index = sd.output + ".ids";
  sd.format = ConvertOptions::Format::sdf;
  sd.targetProp = "solubility";
  sd.moreTargetProps = {"clogp"};
  std::ostringstream sdReport;
  convert(sd, sdReport);
  const std::string sdSet = readText(sd.output);
  EXPECT_EQ(sdSet.substr(0, sdSet.find('\n') + 1), "targets 2 solubility clogp\n");
  // With solubility as the only target this record was skipped; with a second target it is kept,
  // and NA stands for the missing item.
  EXPECT_NE(sdSet.find("\nno_solubility NA 0.6 "), std::string::npos) << sdSet;
}

// Repeating the option is how several targets are given, so only a repeated name is an error, even
// with another name in between.
TEST(Converter, ATargetColumnGivenTwiceIsRefused) {
  const char* argv[] = {"tarnelConvert", "in.csv", "-o", "out.dat", "--target-col", "a", "--target-col", "b",
                        "--target-col", "a"};
  std::string message;
  try {
    parseConvertOptions(10, const_cast<char**>(argv));
  } catch (const Fatal& e) {
    message = e.message();
  }
  // Only the first line is compared, so further text may follow it. If nothing is thrown, message
  // stays empty and the comparison fails.
  EXPECT_EQ(message.substr(0, message.find('\n')), "--target-col a is given twice");
}
