/*
 * Exercises the list-file reader in two ways: readIndexList on text held in memory, and
 * readIndexListFile on paths. A list is a count followed by that many molecule indices, each from
 * 0 to one below the data set size. Malformed text has to end in Fatal with an exact message,
 * while a file that cannot be opened gives a plain false return.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "indexList.h"
#include "testSupport.h"

using testSupport::fatalMessage;

namespace {

// With the default of 5 molecules the valid indices are 0 to 4, the range the refusal messages
// quote.
std::vector<int> read(const std::string& text, int numMolecules = 5) {
  std::istringstream in(text);
  return readIndexList(in, "test/T/fold0/train", numMolecules);
}

}  // namespace

TEST(indexList, ReadsInOrderWithDuplicates) {
  EXPECT_EQ(read("3\n4 0 4\n"), (std::vector<int>{4, 0, 4}));
  EXPECT_EQ(read("2 1\n\n3 99"), (std::vector<int>{1, 3}));  // nothing after the count is read
  EXPECT_TRUE(read("0\n").empty());
  // A negative count is an empty list, so the x after it raises no complaint.
  EXPECT_TRUE(read("-4 x").empty());
}

TEST(indexList, RefusesBadEntriesNamingFileAndEntry) {
  struct Case {
    const char* text;
    const char* message;
  };
  const Case cases[] = {
      {"", "LIST FILE test/T/fold0/train: expected the number of entries, found the end of the file\n"},
      {"three 1 2 3", "LIST FILE test/T/fold0/train: expected the number of entries, found \"three\"\n"},
      {"3 1 2", "LIST FILE test/T/fold0/train: entry 3 of 3: expected a molecule index, found the end of the file\n"},
      {"2 1 2.5", "LIST FILE test/T/fold0/train: entry 2 of 2: expected a molecule index, found \"2.5\"\n"},
      {"2 1 5", "LIST FILE test/T/fold0/train: entry 2 of 2 is 5, outside the data set's molecules 0 to 4\n"},
      {"1 -1", "LIST FILE test/T/fold0/train: entry 1 of 1 is -1, outside the data set's molecules 0 to 4\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(fatalMessage([&] { read(c.text); }), c.message) << c.text;
}

TEST(indexList, MissingFileIsReportedToTheCaller) {
  // The 7 is a marker: a failed open must leave the caller's list untouched, and the later success
  // must replace it, not append to it.
  std::vector<int> list = {7};
  EXPECT_FALSE(readIndexListFile("/nonexistent/train", 5, list));
  EXPECT_EQ(list, std::vector<int>{7});
  EXPECT_TRUE(readIndexListFile(testSupport::fixture("tiny/test/fx/fold0/train"), 6, list));
  EXPECT_EQ(list, (std::vector<int>{0, 1, 2}));
}
