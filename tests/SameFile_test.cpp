/*
 * Checks that sameFile compares what two paths refer to on disk, through dot-dot paths, symbolic
 * links and hard links, and still gives an answer when a path does not exist.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "SameFile.h"
#include "testSupport.h"

namespace fs = std::filesystem;

TEST(SameFile, ComparesFilesNotStrings) {
  testSupport::ScratchDir scratch;
  const fs::path dir = scratch.path();
  testSupport::writeText(dir / "in.dat", "1\n");
  // Same content as in.dat on purpose: comparing bytes instead of file identity would make this
  // case fail.
  testSupport::writeText(dir / "other.dat", "1\n");
  fs::create_symlink(dir / "in.dat", dir / "link.dat");
  fs::create_hard_link(dir / "in.dat", dir / "hard.dat");
  // The directory must exist, or "sub/.." could not be resolved on disk.
  fs::create_directories(dir / "sub");
  const std::string in = (dir / "in.dat").string();
  struct Case {
    std::string other;
    bool same;
  } cases[] = {
      {in, true},
      {(dir / "sub" / ".." / "in.dat").string(), true},
      {(dir / "link.dat").string(), true},
      {(dir / "hard.dat").string(), true},
      {(dir / "other.dat").string(), false},
      {(dir / "new.csv").string(), false},
  };
  for (const Case& c : cases) EXPECT_EQ(sameFile(in, c.other), c.same) << c.other;
  // Two outputs that do not exist yet are one file when their paths agree.
  EXPECT_TRUE(sameFile((dir / "new.csv").string(), (dir / "sub" / ".." / "new.csv").string()));
  EXPECT_FALSE(sameFile((dir / "new.csv").string(), (dir / "new.idx").string()));
}
