/*
 * Checks how durations are worded and what a progress line writes to standard error, captured by
 * swapping the stream's buffer.
 */
#include "ProgressLine.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <iostream>
#include <sstream>
#include <string>

namespace {

TEST(ProgressLine, DurationsInSecondsMinutesAndHours) {
  struct Case {
    double seconds;
    const char* text;
  };
  // Rounding comes before the split into units: 59.6 becomes 60 and reads 1m00s, while 59.4 stays
  // 59s. 7500 is two hours and 300 seconds, so 2h05m.
  const Case cases[] = {{-3, "0s"}, {0.4, "0s"}, {59.4, "59s"}, {59.6, "1m00s"}, {187, "3m07s"},
                        {3599, "59m59s"}, {7500, "2h05m"}};
  for (const Case& c : cases) EXPECT_EQ(c.text, tarnel::durationText(c.seconds)) << c.seconds;
}

// Off a terminal (as under ctest) a transient line is left out and a logged
// line is written whole, once per show.
TEST(ProgressLine, OffATerminalOnlyLoggedLinesAreWritten) {
  if (isatty(2) != 0) GTEST_SKIP() << "standard error is a terminal";
  std::ostringstream captured;
  std::streambuf* const saved = std::cerr.rdbuf(captured.rdbuf());
  {
    tarnel::ProgressLine transient;
    transient.show(3, 10, "epochs");
    transient.show("a line of its own");
    transient.finish();
  }
  const std::string transientText = captured.str();
  {
    tarnel::ProgressLine logged(tarnel::ProgressLine::Style::Logged);
    logged.show("[1/2] 0 failed");
    logged.show("[2/2] 0 failed");
    logged.finish();
  }
  // Put back before `captured` goes out of scope, or standard error would keep a pointer to a
  // destroyed buffer.
  std::cerr.rdbuf(saved);
  EXPECT_EQ("", transientText);
  EXPECT_EQ("[1/2] 0 failed\n[2/2] 0 failed\n", captured.str());
}

}  // namespace
