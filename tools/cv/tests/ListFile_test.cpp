/*
 * Writes lists of molecule indices to one temporary file and reads them back, checking that the
 * order given is kept and that a malformed list ends in Fatal with a message saying what is wrong.
 */
#include "ListFile.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "General.h"

using namespace tarnel;

namespace {

// The reader is the trainer's: what tarnelCV accepts, the trainer accepts.
TEST(ListFile, ReadsWhatItWritesAndRefusesWhatTheTrainerRefuses) {
  const std::string path = ::testing::TempDir() + "cv_list_file_test";
  writeListFile(path, {4, 0, 2});
  EXPECT_EQ((std::vector<int>{4, 0, 2}), readListFile(path, 5));

  struct Case {
    const char* text;
    const char* words;
  };
  const Case cases[] = {
      {"3 0 1 5", "entry 3 of 3 is 5, outside the data set's molecules 0 to 4"},
      {"3 0 1", "entry 3 of 3: expected a molecule index, found the end of the file"},
      {"two 0 1", "expected the number of entries"},
  };
  for (const Case& c : cases) {
    // The unnamed stream is closed at the end of this statement, so the text is on disk before
    // readListFile opens the path.
    std::ofstream(path) << c.text << '\n';
    try {
      readListFile(path, 5);
      ADD_FAILURE() << "accepted " << c.text;
    } catch (const Fatal& e) {
      EXPECT_NE(std::string(e.message()).find(c.words), std::string::npos) << e.message();
    }
  }
  std::remove(path.c_str());
  // A file that does not exist is refused too.
  EXPECT_THROW(readListFile(path, 5), Fatal);
}

}  // namespace
