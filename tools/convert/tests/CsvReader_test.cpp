/*
 * Feeds short texts to CsvReader and checks the fields, the line numbers and the unterminated flag
 * of the rows that come back. readAll drains one reader into a list, so each test can compare
 * whole rows, including how many there are.
 */
#include "CsvReader.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace tarnel;

namespace {

// The same row object is passed to each call, and a copy of it is stored before the next call
// fills it again.
std::vector<CsvRow> readAll(const std::string& text, char delimiter = ',') {
  std::istringstream in(text);
  CsvReader reader(in, delimiter);
  std::vector<CsvRow> rows;
  CsvRow row;
  while (reader.readRow(row)) rows.push_back(row);
  return rows;
}

using Fields = std::vector<std::string>;

TEST(CsvReader, QuotingRules) {
  struct Case {
    const char* text;
    std::vector<Fields> rows;
  };
  const Case cases[] = {
      {"a,b,c\n", {{"a", "b", "c"}}},
      {"\"a,b\",c\n", {{"a,b", "c"}}},                         // delimiter inside quotes
      {"\"say \"\"hi\"\"\",x\n", {{"say \"hi\"", "x"}}},       // doubled quote
      {"\"two\nlines\",x\ny,z\n", {{"two\nlines", "x"}, {"y", "z"}}},
      {"a,b\r\nc,d\r\n", {{"a", "b"}, {"c", "d"}}},             // Windows line ends
      {"a,,\n", {{"a", "", ""}}},                               // empty fields kept
      {"a,b", {{"a", "b"}}},                                    // no final line end
      {"a\n\n  \nb\n", {{"a"}, {"b"}}},                         // blank lines are no rows
      {"\xEF\xBB\xBFname,x\n", {{"name", "x"}}},                // byte order mark dropped
      {"ab\"c\",d\n", {{"ab\"c\"", "d"}}},                      // quote inside a field is text
  };
  for (const Case& c : cases) {
    const std::vector<CsvRow> rows = readAll(c.text);
    // Asserted, not just expected, because the loop below uses one index for both lists.
    ASSERT_EQ(rows.size(), c.rows.size()) << c.text;
    for (std::size_t i = 0; i < rows.size(); ++i) {
      EXPECT_EQ(rows[i].fields, c.rows[i]) << c.text;
      EXPECT_FALSE(rows[i].unterminated) << c.text;
    }
  }
}

TEST(CsvReader, LineNumbersCountLinesInsideQuotes) {
  const std::vector<CsvRow> rows = readAll("h\n\"a\nb\"\n\nc\n");
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].line, 1);
  EXPECT_EQ(rows[1].line, 2);
  EXPECT_EQ(rows[2].line, 5);
}

// The open quote swallows the later line ends, so "d,e" does not become a third row.
TEST(CsvReader, UnclosedQuoteRunsToTheEndAndIsFlagged) {
  const std::vector<CsvRow> rows = readAll("a,b\n\"open,c\nd,e\n");
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_FALSE(rows[0].unterminated);
  EXPECT_TRUE(rows[1].unterminated);
}

TEST(CsvReader, OtherDelimiter) {
  const std::vector<CsvRow> rows = readAll("a\tb,c\t\"d\te\"\n", '\t');
  ASSERT_EQ(rows.size(), 1u);
  // With a tab as delimiter a comma is plain text, and a tab inside quotes does not split the
  // field.
  EXPECT_EQ(rows[0].fields, (Fields{"a", "b,c", "d\te"}));
}

}  // namespace
