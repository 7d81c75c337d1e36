/*
 * Checks how shard numbers are condensed into an array index text, and that script settings with
 * line breaks or an embedded extra option are refused by an exception.
 */
#include "ShardScripts.h"

#include <gtest/gtest.h>

#include "Error.h"
#include "General.h"

namespace tarnel {
namespace {

TEST(ShardScripts, ArrayIndexesRunsBecomeRanges) {
  const struct {
    std::vector<int> shards;
    const char* text;
  } cases[] = {
      {{0}, "0"}, {{0, 1, 2, 3}, "0-3"}, {{0, 1, 2, 3, 5, 7, 8}, "0-3,5,7-8"}, {{2, 4, 6}, "2,4,6"}, {{9, 10}, "9-10"},
  };
  for (const auto& c : cases) EXPECT_EQ(arrayIndexes(c.shards), c.text);
}

TEST(ShardScripts, RefusesWhatCannotBeCarried) {
  ShardScriptSettings s;
  s.program = "/bin/tarnel";
  s.directory = "/data/out.csv.shards";
  s.shards = {0, 1};
  s.taskArguments = {"predict", "/m", "/in.csv", "-o", "/data/out.csv"};
  // These settings are accepted, so each refusal below comes from the single change made to a
  // fresh copy.
  EXPECT_NO_THROW(shardTaskScript(s));
  ShardScriptSettings bad = s;
  bad.taskArguments.push_back("--smiles-col");
  bad.taskArguments.push_back("a\nb");
  EXPECT_THROW(shardTaskScript(bad), Fatal);
  bad = s;
  bad.directory = "/data/out\r.csv.shards";
  EXPECT_THROW(shardJoinScript(bad), Fatal);
  bad = s;
  // The space would let the rest of the partition name read as a further option.
  bad.partition = "gpu --wrap=x";
  EXPECT_THROW(shardTaskScript(bad), tarnel::Error);
}

}  // namespace
}  // namespace tarnel
