/*
 * Checks that a directory has one DirectoryLock holder at a time, that the lock ends with its
 * object or its process, and what happens when it cannot be taken. The file "lock" inside the
 * directory carries the holder's process id while the lock is held.
 */
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "DirectoryLock.h"
#include "testSupport.h"

namespace fs = std::filesystem;

TEST(DirectoryLock, SecondHolderIsRefusedWithTheFirstHoldersId) {
  testSupport::ScratchDir scratch;
  const std::string dir = scratch.path().string();
  {
    DirectoryLock first(dir);
    ASSERT_TRUE(first.held());
    EXPECT_EQ(testSupport::readText(dir + "/lock"), std::to_string(getpid()) + "\n");
    // Refused even within one process, so the message names this test's own id.
    const std::string message = testSupport::fatalMessage([&] { DirectoryLock second(dir); });
    EXPECT_EQ(message, "CANNOT LOCK " + dir + ": process " + std::to_string(getpid()) + " is writing it (it holds " +
                           dir + "/lock)\n");
  }
  // Released with its object, which empties the file: the next run takes it.
  EXPECT_EQ(testSupport::readText(dir + "/lock"), "");
  DirectoryLock again(dir);
  EXPECT_TRUE(again.held());
}

// A holder that dies (here: exits without releasing anything) frees the lock.
TEST(DirectoryLock, LockOfAnEndedProcessIsFree) {
  testSupport::ScratchDir scratch;
  const std::string dir = scratch.path().string();
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const DirectoryLock lock(dir);
    // The exit status carries the result, since a failed expectation in the child would not reach
    // the parent.
    _exit(lock.held() ? 0 : 1);  // ends without running the destructor
  }
  int status = 0;
  // Waiting ensures the child has ended before the lock is tried again.
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  DirectoryLock next(dir);
  EXPECT_TRUE(next.held());
}

TEST(DirectoryLock, MissingDirectoryIsNotHeldAndSymlinkIsRefused) {
  testSupport::ScratchDir scratch;
  // A missing directory is not fatal; the caller has to check held().
  EXPECT_FALSE(DirectoryLock((scratch.path() / "none").string()).held());
  const fs::path dir = scratch.path() / "model";
  fs::create_directories(dir);
  // The link's target does not exist, so following it while creating the lock file would make
  // "elsewhere" appear.
  fs::create_symlink(scratch.path() / "elsewhere", dir / "lock");
  const std::string message = testSupport::fatalMessage([&] { DirectoryLock lock(dir.string()); });
  EXPECT_NE(message.find("CANNOT LOCK " + dir.string()), std::string::npos) << message;
  EXPECT_FALSE(fs::exists(scratch.path() / "elsewhere"));
}
