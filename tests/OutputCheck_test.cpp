#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "General.h"
#include "OutputCheck.h"
#include "testSupport.h"

TEST(OutputCheck, GoodStreamPasses) {
  std::ostringstream out;
  out << "1.5 2.5\n";
  EXPECT_NO_THROW(checkWritten(out, "standard output"));
}

// /dev/full accepts the open and refuses every write: the failure only shows at
// the flush, which is what a full disk under a redirected output does.
TEST(OutputCheck, WriteToAFullDeviceIsAnError) {
  std::ofstream full("/dev/full");
  ASSERT_TRUE(full.is_open());
  full << "1.5 2.5\n";
  const std::string message = testSupport::fatalMessage([&] { checkWritten(full, "standard output"); });
  EXPECT_EQ(message, "CANNOT WRITE standard output: No space left on device\n");
}
