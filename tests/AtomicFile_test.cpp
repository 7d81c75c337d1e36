#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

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

// Every entry of a directory, hidden ones included, in name order.
std::vector<std::string> entries(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}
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
  EXPECT_EQ(entries(t.dir), std::vector<std::string>{"models"});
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
  EXPECT_EQ(entries(t.dir), std::vector<std::string>{"bound"});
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
  EXPECT_EQ(entries(t.dir), std::vector<std::string>{"ONN3"});
}

// The temporary file never goes through a name that exists: a user's file
// called like a temporary, or a dangling symlink pointing out of the
// directory, stay as they were.
TEST(AtomicFile, TemporaryNeverUsesAnExistingName) {
  TempDir t;
  const fs::path target = t.dir / "OUTPUT";
  std::ofstream(t.dir / "OUTPUT.tmp") << "user data\n";
  const fs::path outside = t.dir / "outside";
  fs::create_symlink(outside, t.dir / "models.tmp");
  fs::create_symlink(outside, t.dir / ".models.tmp");
  for (const char* name : {"OUTPUT", "models"}) {
    AtomicFile f((t.dir / name).string());
    ASSERT_TRUE(f.isOpen());
    EXPECT_EQ(fs::path(f.temporaryPath()).filename().string().rfind(std::string(".") + name + ".tarnel-", 0), 0u)
        << f.temporaryPath();
    f.stream() << "new\n";
    f.commit();
  }
  EXPECT_EQ(slurp(target), "new\n");
  EXPECT_EQ(slurp(t.dir / "OUTPUT.tmp"), "user data\n");
  EXPECT_FALSE(fs::exists(outside));
  EXPECT_TRUE(fs::is_symlink(t.dir / "models.tmp"));
  EXPECT_EQ(entries(t.dir), (std::vector<std::string>{".models.tmp", "OUTPUT", "OUTPUT.tmp", "models", "models.tmp"}));
}

// Two writers of one file at once (two runs in one directory) each get their
// own temporary file; the later commit wins whole.
TEST(AtomicFile, ConcurrentWritersOfOneFileDoNotShareATemporary) {
  TempDir t;
  const fs::path target = t.dir / "logTP";
  AtomicFile first(target.string());
  AtomicFile second(target.string());
  ASSERT_TRUE(first.isOpen() && second.isOpen());
  EXPECT_NE(first.temporaryPath(), second.temporaryPath());
  first.stream() << "first\n";
  second.stream() << "second\n";
  first.commit();
  second.commit();
  EXPECT_EQ(slurp(target), "second\n");
  EXPECT_EQ(entries(t.dir), std::vector<std::string>{"logTP"});
}

// What a killed writer leaves is removed; a running writer's file, a user's
// file and other names stay.
TEST(AtomicFile, StaleTemporariesOfEndedWritersAreRemoved) {
  TempDir t;
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) _exit(0);
  waitpid(child, nullptr, 0);
  const std::string dead = ".MNN3.tarnel-" + std::to_string(child) + "-0.tmp";
  const std::string running = ".MNN4.tarnel-" + std::to_string(getpid()) + "-7.tmp";
  for (const std::string& name : {dead, running, std::string("MNN3.tmp"), std::string(".notes.tmp")})
    std::ofstream(t.dir / name) << "x";
  AtomicFile::removeStaleTemporaries(t.dir.string());
  EXPECT_EQ(entries(t.dir), (std::vector<std::string>{running, ".notes.tmp", "MNN3.tmp"}));
}

// What each kind of existing target becomes when written: a regular file and
// a symlink's target get the new text, a FIFO and a character device are fed,
// never replaced by a regular file; a link to nothing is refused. The device
// is a private null device (the system's own is never put at risk), made
// where this process may make one.
TEST(AtomicFile, TargetsThatAreNotRegularFilesKeepTheirKind) {
  TempDir t;
  const fs::path device = t.dir / "null";
  const bool haveDevice = ::mknod(device.c_str(), S_IFCHR | 0600, makedev(1, 3)) == 0;
  const fs::path regular = t.dir / "regular", fifo = t.dir / "fifo", linked = t.dir / "linked",
                 link = t.dir / "link", dangling = t.dir / "dangling";
  std::ofstream(regular) << "old\n";
  std::ofstream(linked) << "old\n";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  fs::create_symlink(linked, link);
  fs::create_symlink(t.dir / "nothing", dangling);

  // The FIFO's reader: a child that copies what arrives into a file.
  const fs::path received = t.dir / "received";
  const pid_t reader = ::fork();
  ASSERT_GE(reader, 0);
  if (reader == 0) {
    std::ifstream in(fifo);
    std::ofstream(received) << in.rdbuf();
    std::_Exit(0);
  }

  struct Case {
    fs::path path;
    bool writable;
    fs::file_type kindAfter;
  };
  const Case cases[] = {
      {regular, true, fs::file_type::regular},
      {fifo, true, fs::file_type::fifo},
      {device, true, fs::file_type::character},
      {link, true, fs::file_type::symlink},
      {dangling, false, fs::file_type::symlink},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path.string());
    if (c.path == device && !haveDevice) continue;
    AtomicFile f(c.path.string());
    ASSERT_EQ(f.isOpen(), c.writable);
    if (c.writable) {
      f.stream() << "new\n";
      f.commit();
    } else {
      EXPECT_THROW(f.commit(), Fatal);
    }
    EXPECT_EQ(fs::symlink_status(c.path).type(), c.kindAfter);
  }
  // A FIFO replaced by a file would leave its reader waiting for ever.
  if (fs::symlink_status(fifo).type() != fs::file_type::fifo) ::kill(reader, SIGKILL);
  int status = 0;
  ASSERT_EQ(::waitpid(reader, &status, 0), reader);
  EXPECT_EQ(slurp(received), "new\n");
  EXPECT_EQ(slurp(regular), "new\n");
  EXPECT_EQ(slurp(linked), "new\n");
  std::vector<std::string> expected{"dangling", "fifo", "link", "linked", "received", "regular"};
  if (haveDevice) expected.insert(expected.begin() + 4, "null");
  EXPECT_EQ(entries(t.dir), expected);
}
