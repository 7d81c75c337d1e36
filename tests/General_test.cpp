/*
 * Pins the exact results of small numeric, printing, parsing and quoting helpers, including their
 * behaviour on empty input, ties and NaN.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "General.h"
#include "floatToString.h"

// 2000000 ticks must give 2000, so one tick counts as a microsecond.
TEST(General, CpuTimeIsMilliseconds) { EXPECT_DOUBLE_EQ(get_CPU_time_usage(2000000, 0), 2000.0); }

TEST(General, FloatToStringUsesDefaultStreamForm) {
  struct Case { double v; const char* text; };
  // The default stream form keeps six significant digits, so 1234567 is rounded to 1.23457e+06.
  for (const Case& c : {Case{6, "6"}, Case{-0.5, "-0.5"}, Case{0.5, "0.5"}, Case{1234567, "1.23457e+06"},
                        Case{1.0 / 9.0, "0.111111"}})
    EXPECT_EQ(floatToString(c.v), c.text);
}

TEST(General, ArgmaxKeepsFirstOfTies) {
  const double v[] = {1, 3, 3, 2};
  EXPECT_EQ(argmax(v, 4), 1);
  // Comparisons with NaN are false, so the later 1 does not displace a leading NaN.
  const double withNan[] = {NAN, 1};
  EXPECT_EQ(argmax(withNan, 2), 0);
  EXPECT_EQ(argmax(v, 0), 0);
}

TEST(General, MeanvarIsSampleDeviation) {
  double v[] = {1, 2, 3, 4};
  double mean = 0, sd = 0;
  meanvar(v, 4, mean, sd);
  EXPECT_DOUBLE_EQ(mean, 2.5);
  // The squared deviations 2.25, 0.25, 0.25 and 2.25 sum to 5, and the divisor is n - 1 = 3.
  EXPECT_NEAR(sd, std::sqrt(5.0 / 3.0), 1e-15);
  // With one value the divisor n - 1 is 0, so the deviation is NaN rather than 0.
  meanvar(v, 1, mean, sd);
  EXPECT_TRUE(std::isnan(sd));
}

TEST(General, PrintvecBreaksAfterEightValues) {
  const double v[] = {1, 2, 3, 4, 5, 6, 7, 8};
  testing::internal::CaptureStdout();
  printvec(v, 8);
  // The eighth value brings its own line break before the closing one; an empty vector prints the
  // closing one alone.
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "1 2 3 4 5 6 7 8 \n\n");
  testing::internal::CaptureStdout();
  printvec(v, 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "\n");
}

TEST(General, WholeWordNumbersAcceptOnlyOneDecimalNumber) {
  struct Case { const char* text; bool isInt; bool isReal; };
  const Case cases[] = {{"12", true, true},    {"+12", true, true},   {"-3", true, true},
                        {"+-3", false, false}, {"12a", false, false}, {"", false, false},
                        {"1.5", false, true},  {"1e3", false, true},  {"0x10", false, false},
                        {"nan", false, false}, {"inf", false, false}, {"99999999999", false, true}};
  // 99999999999 does not fit a 32-bit int but is still a valid real, so the two parsers disagree
  // on it.
  for (const Case& c : cases) {
    int i = 0;
    double d = 0;
    EXPECT_EQ(parseWholeInt(c.text, i), c.isInt) << c.text;
    EXPECT_EQ(parseWholeReal(c.text, d), c.isReal) << c.text;
  }
  EXPECT_EQ(shortestDecimal(0.1), "0.1");
  EXPECT_EQ(shortestDecimal(1.0 / 3.0), "0.3333333333333333");
}

TEST(General, CsvQuotedQuotesOnlyWhatNeedsIt) {
  EXPECT_EQ(csvQuoted("mol12"), "mol12");
  EXPECT_EQ(csvQuoted("a,b"), "\"a,b\"");
  EXPECT_EQ(csvQuoted("say \"hi\""), "\"say \"\"hi\"\"\"");
  EXPECT_EQ(csvQuoted("two\nlines"), "\"two\nlines\"");
  // The second argument is the separator in use: with a tab, a comma needs no quotes but a tab
  // does.
  EXPECT_EQ(csvQuoted("a,b", '\t'), "a,b");
  EXPECT_EQ(csvQuoted("a\tb", '\t'), "\"a\tb\"");
}
