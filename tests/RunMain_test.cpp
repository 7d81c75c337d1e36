/*
 * Hands runMain three small run functions, one that returns, one that calls fatal and one that
 * throws std::bad_alloc, and compares the returned status and the captured stderr text for each.
 */
#include <gtest/gtest.h>

#include <new>

#include "General.h"
#include "RunMain.h"

namespace {
int succeeds(int, char**) { return 0; }
// Has no return statement, so it relies on fatal never returning.
int refuses(int, char**) { fatal("CANNOT OPEN DATASET x.dat\n"); }
int exhaustsMemory(int, char**) { throw std::bad_alloc(); }
}  // namespace

TEST(RunMain, ErrorsBecomeTheirMessageAndStatusOne) {
  struct Case {
    int (*run)(int, char**);
    int status;
    const char* message;
  } cases[] = {
      {succeeds, 0, ""},
      {refuses, 1, "CANNOT OPEN DATASET x.dat\n"},
      {exhaustsMemory, 1, "OUT OF MEMORY: the input needs more memory than this machine can give\n"},
  };
  for (const Case& c : cases) {
    testing::internal::CaptureStderr();
    EXPECT_EQ(runMain(c.run, 0, nullptr), c.status);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.message);
  }
}
