#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "AtomicFile.h"
#include "General.h"

namespace fs = std::filesystem;

namespace {
std::string slurp(const fs::path& p) {
  std::ifstream in(p);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

struct TempDir {
  fs::path dir;
  TempDir() {
    char tmpl[] = "/tmp/atomicfileXXXXXX";
    dir = mkdtemp(tmpl);
  }
  ~TempDir() { fs::remove_all(dir); }
};
}  // namespace

TEST(AtomicFile, ReplacesOnlyOnCommit) {
  TempDir t;
  const fs::path target = t.dir / "models";
  std::ofstream(target) << "old\n";
  {
    AtomicFile f(target.string());
    ASSERT_TRUE(f.isOpen());
    f.stream() << "new\n";
    EXPECT_EQ(slurp(target), "old\n");  // readers still see the old file
    f.commit();
  }
  EXPECT_EQ(slurp(target), "new\n");
  EXPECT_FALSE(fs::exists(target.string() + ".tmp"));
}

TEST(AtomicFile, AbandonedWriteLeavesOldFileAndNoTemporary) {
  TempDir t;
  const fs::path target = t.dir / "bound";
  std::ofstream(target) << "old\n";
  {
    AtomicFile f(target.string());
    f.stream() << "half";
  }
  EXPECT_EQ(slurp(target), "old\n");
  EXPECT_FALSE(fs::exists(target.string() + ".tmp"));
}

TEST(AtomicFile, MissingDirectoryIsRefusedAtCommit) {
  AtomicFile f("/nonexistent-dir-for-test/flag");
  EXPECT_FALSE(f.isOpen());
  EXPECT_THROW(f.commit(), Fatal);
}

// A write that the file system refuses (here: the file size limit, standing in
// for a full disk) must fail loudly and keep the old file.
TEST(AtomicFile, FailedWriteIsAnErrorAndKeepsOldFile) {
  TempDir t;
  const fs::path target = t.dir / "MNN0";
  std::ofstream(target) << "old\n";
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{1024, 1024};
    setrlimit(RLIMIT_FSIZE, &limit);
    AtomicFile f(target.string());
    for (int i = 0; i < 10000; ++i) f.stream() << "0.1234567890123456 ";
    try {
      f.commit();
    } catch (const Fatal&) {
      _exit(3);
    }
    _exit(0);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 3);
  EXPECT_EQ(slurp(target), "old\n");
}

// Writers that close what they write (the weight-pair writer does) hand over a
// closed stream: its text is committed, and a failed write still counts.
TEST(AtomicFile, StreamClosedByTheWriterIsCommittedOrRefused) {
  TempDir t;
  const fs::path target = t.dir / "ONN3";
  {
    AtomicFile f(target.string());
    f.stream() << "weights\n";
    f.stream().close();
    f.commit();
  }
  EXPECT_EQ(slurp(target), "weights\n");
  {
    AtomicFile f(target.string());
    f.stream() << "half";
    f.stream().setstate(std::ios::badbit);  // as a write to a full disk leaves it
    f.stream().close();
    EXPECT_THROW(f.commit(), Fatal);
  }
  EXPECT_EQ(slurp(target), "weights\n");
  EXPECT_FALSE(fs::exists(target.string() + ".tmp"));
}
