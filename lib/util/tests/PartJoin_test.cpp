/*
 * Writes small CSV parts into the test directory, joins them and compares the output byte for
 * byte. One test follows a join that succeeds, with both callbacks recording what they are given;
 * the other runs joins that must throw and reads the earlier output back to see that it survived.
 */
#include "PartJoin.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "General.h"

namespace tarnel {
namespace {

std::string writeFile(const std::string& name, const std::string& text) {
  const std::string path = ::testing::TempDir() + name;
  // The unnamed stream is closed at the end of this statement, so the text is in the file before
  // the path is handed out.
  std::ofstream(path, std::ios::binary) << text;
  return path;
}

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(PartJoin, WritesTheHeaderOnceAndThePartsInOrder) {
  // A header field holding a line end and a doubled quote.
  const std::string header = "\"a\nb\",\"say \"\"x\"\"\",status\n";
  const std::vector<std::string> parts = {writeFile("join0.csv", header + "1,2,ok\n"),
                                          writeFile("join1.csv", header),
                                          writeFile("join2.csv", header + "3,\"4\n5\",ok\n6,7,ok\n")};
  const std::string out = ::testing::TempDir() + "joined.csv";
  std::vector<std::string> seen(parts.size());
  std::vector<std::size_t> done;
  // The middle part has a header and no rows: it adds nothing to the output, yet both callbacks
  // must still hear of it.
  joinParts(parts, out, [&seen](std::size_t k, const char* d, std::size_t n) { seen[k].append(d, n); },
            [&done](std::size_t k) { done.push_back(k); });
  EXPECT_EQ(readFile(out), header + "1,2,ok\n3,\"4\n5\",ok\n6,7,ok\n");
  // The observer must get each part's header too, although the output holds it only once.
  for (std::size_t k = 0; k < parts.size(); ++k) EXPECT_EQ(seen[k], readFile(parts[k]));
  EXPECT_EQ(done, (std::vector<std::size_t>{0, 1, 2}));
  for (const std::string& p : parts) std::remove(p.c_str());
  std::remove(out.c_str());
}

TEST(PartJoin, RefusesBadPartsAndKeepsTheOldOutput) {
  // Each bad case puts this valid part first, so the join has to fail on the second one.
  const std::string good = writeFile("good.csv", "smiles,status\nC,ok\n");
  const std::string out = writeFile("kept.csv", "old\n");
  const struct {
    const char* name;
    std::vector<std::string> parts;
  } cases[] = {
      {"another header", {good, writeFile("other.csv", "name,status\nC,ok\n")}},
      {"no whole header", {good, writeFile("cut.csv", "smiles,sta")}},
      {"missing part", {good, ::testing::TempDir() + "no_such_part.csv"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_THROW(joinParts(c.parts, out), Fatal);
    EXPECT_EQ(readFile(out), "old\n");
  }
  // A checker that throws stops the join too.
  EXPECT_THROW(joinParts({good, good}, out, nullptr,
                         [](std::size_t k) {
                           // Part 0 is accepted and part 1 refused, so the throw comes after one
                           // part has already been read whole.
                           if (k == 1) fatal("part 1 does not match its checksum\n");
                         }),
               Fatal);
  EXPECT_EQ(readFile(out), "old\n");
}

}  // namespace
}  // namespace tarnel
