/*
 * Checks how a text of CSV rows, lines or SD records is cut into shards. Each case gives the input
 * and the exact bytes expected before the first shard and in each shard. One loop plans every case
 * and compares those bytes, then checks that the shards join without gaps and that their record
 * counts add up. A last test asks for zero shards and expects a Fatal.
 */
#include "ShardPlan.h"

#include <gtest/gtest.h>

#include "General.h"

#include <sstream>
#include <string>
#include <vector>

namespace tarnel {
namespace {

struct Case {
  const char* name;
  RecordKind kind;
  ShardBy by;
  int count;
  std::string text;
  std::string header;               // the bytes before the first shard
  std::vector<std::string> shards;  // each shard's bytes
  // Number, from 0, of the first record in each shard. An empty shard carries the number the next
  // record will have, so numbers can repeat, as in {0, 0, 1, 1}.
  std::vector<long> firstRecords;
};

TEST(ShardPlan, SplitsAtRecordStartsAsTheReadersSeeThem) {
  // By records, shard k starts at record k * records / count, rounded down: 2 records in 4 shards
  // give starts 0, 0, 1, 1, so shards 0 and 2 are empty. By bytes, the first case has 6 bytes
  // after the header; half is 3, inside row b, and the cut falls at the next row start.
  const std::vector<Case> cases = {
      {"csv rows by bytes", RecordKind::csv, ShardBy::bytes, 2, "h\na\nb\nc\n", "h\n", {"a\nb\n", "c\n"}, {0, 2}},
      {"a quoted line end is inside its row", RecordKind::csv, ShardBy::bytes, 2, "h\n\"x\ny\"\nb\n", "h\n",
       {"\"x\ny\"\n", "b\n"}, {0, 1}},
      {"a doubled quote does not close the field", RecordKind::csv, ShardBy::bytes, 2,
       "h\n\"a\"\"\nb\",1\nc\nd\n", "h\n", {"\"a\"\"\nb\",1\n", "c\nd\n"}, {0, 1}},
      {"a quote inside an unquoted field is a character", RecordKind::csv, ShardBy::records, 2,
       "h\na\"b\nc\nd\ne\n", "h\n", {"a\"b\nc\n", "d\ne\n"}, {0, 2}},
      {"windows line ends", RecordKind::csv, ShardBy::records, 2, "h\r\na\r\nb\r\n", "h\r\n", {"a\r\n", "b\r\n"},
       {0, 1}},
      {"byte order mark and blank rows before the header", RecordKind::csv, ShardBy::records, 2,
       "\xEF\xBB\xBF\n \nh;x\na;1\nb;2\n", "\xEF\xBB\xBF\n \nh;x\n", {"a;1\n", "b;2\n"}, {0, 1}},
      {"blank rows are no records", RecordKind::csv, ShardBy::records, 2, "h\n\na\n\"\"\nb\nc\n", "h\n",
       {"\na\n\"\"\n", "b\nc\n"}, {0, 1}},
      {"a delimiter makes a row of empty fields a record", RecordKind::csv, ShardBy::records, 2, "h,i\n,\na,b\n",
       "h,i\n", {",\n", "a,b\n"}, {0, 1}},
      {"an open quote runs to the end", RecordKind::csv, ShardBy::records, 2, "h\n\"a\nb\nc\n", "h\n",
       {"", "\"a\nb\nc\n"}, {0, 0}},
      {"header only", RecordKind::csv, ShardBy::bytes, 3, "h\n", "h\n", {"", "", ""}, {0, 0, 0}},
      {"no header at all", RecordKind::csv, ShardBy::bytes, 2, "\n\n", "\n\n", {"", ""}, {0, 0}},
      {"more shards than records", RecordKind::lines, ShardBy::records, 4, "C\nCC\n", "", {"", "C\n", "", "CC\n"},
       {0, 0, 1, 1}},
      {"lines by count, whatever their lengths", RecordKind::lines, ShardBy::records, 2,
       "CCCCCCCCCCCC a\nC\n\t\nN\nO", "", {"CCCCCCCCCCCC a\nC\n\t\n", "N\nO"}, {0, 2}},
      {"lines by bytes, a last line without its end", RecordKind::lines, ShardBy::bytes, 2, "CCCCCC\nN\nO", "",
       {"CCCCCC\n", "N\nO"}, {0, 1}},
      {"SD records end at $$$$ lines", RecordKind::sd, ShardBy::records, 2,
       "a\n$$$\nM  END\n$$$$\n\n$$$$\nb\nM  END\n$$$$\r\nc\nM  END", "", {"a\n$$$\nM  END\n$$$$\n\n$$$$\n",
       "b\nM  END\n$$$$\r\nc\nM  END"}, {0, 1}},
      {"SD by bytes", RecordKind::sd, ShardBy::bytes, 3, "a\n$$$$\nb\n$$$$\nc\n$$$$\n", "",
       {"a\n$$$$\n", "b\n$$$$\n", "c\n$$$$\n"}, {0, 1, 2}},
      {"empty input", RecordKind::sd, ShardBy::bytes, 2, "", "", {"", ""}, {0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::istringstream in(c.text);
    std::string seen;
    // Cases with a semicolon in their text are planned with that delimiter, the rest with a comma.
    // The callback gathers the bytes that planning passes on.
    const ShardPlan plan = planShards(in, c.kind, c.kind == RecordKind::csv && c.text.find(';') != std::string::npos
                                                      ? ';' : ',',
                                      c.count, c.by, [&seen](const char* d, std::size_t n) { seen.append(d, n); });
    // The callback must get the whole input in order, header and blank rows included.
    EXPECT_EQ(seen, c.text);
    EXPECT_EQ(plan.size, c.text.size());
    EXPECT_EQ(c.text.substr(0, plan.headerEnd), c.header);
    // Stops the test here on a mismatch, because the loop below indexes both lists by the same k.
    ASSERT_EQ(plan.shards.size(), c.shards.size());
    long records = 0;
    for (std::size_t k = 0; k < c.shards.size(); ++k) {
      const Shard& s = plan.shards[k];
      // Each shard starts where the one before it ended, the first at the end of the header; with
      // the check on the last end below, no byte is lost or given twice.
      EXPECT_EQ(s.begin, k == 0 ? plan.headerEnd : plan.shards[k - 1].end) << "shard " << k;
      EXPECT_EQ(c.text.substr(s.begin, s.end - s.begin), c.shards[k]) << "shard " << k;
      EXPECT_EQ(s.firstRecord, c.firstRecords[k]) << "shard " << k;
      EXPECT_EQ(s.firstRecord, records) << "shard " << k;
      records += s.records;
    }
    EXPECT_EQ(plan.shards.back().end, plan.size);
    EXPECT_EQ(records, plan.records);
  }
}

TEST(ShardPlan, RefusesNoShards) {
  std::istringstream in("C\n");
  EXPECT_THROW(planShards(in, RecordKind::lines, ',', 0, ShardBy::bytes), Fatal);
}

}  // namespace
}  // namespace tarnel
