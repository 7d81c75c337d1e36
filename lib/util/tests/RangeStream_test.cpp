/*
 * Checks a stream that presents the first bytes of a file and a later byte range as one continuous
 * text, by comparing it with the same pieces cut from the string the file was written from.
 */
#include "RangeStream.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

namespace tarnel {
namespace {

std::string writeFile(const std::string& name, const std::string& text) {
  const std::string path = ::testing::TempDir() + name;
  std::ofstream(path, std::ios::binary) << text;
  return path;
}

std::string readAll(std::istream& in) {
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(RangeStream, ReadsTheHeadThenTheRangeAndSeeksOverBoth) {
  // Longer than the buffer, so reads cross buffer and range ends.
  std::string body;
  for (int i = 0; i < 30000; ++i) body += "row" + std::to_string(i) + '\n';
  const std::string text = "smiles,name\n" + body;
  const std::string path = writeFile("range_stream.csv", text);
  // The head is the 12 bytes of the header line. Both ends of the range fall inside a row, so
  // nothing may depend on line ends.
  const std::uint64_t from = 12 + 1000, to = text.size() - 777;
  RangeStream in(path, 12, from, to);
  ASSERT_TRUE(in.isOpen());
  const std::string want = text.substr(0, 12) + text.substr(from, to - from);

  in.seekg(0, std::ios::end);
  EXPECT_EQ(static_cast<std::uint64_t>(in.tellg()), want.size());
  in.seekg(0, std::ios::beg);
  EXPECT_EQ(readAll(in), want);

  in.clear();
  in.seekg(6);
  EXPECT_EQ(in.get(), ',');
  EXPECT_EQ(in.tellg(), 7);
  // Past the head, positions are 1000 less than in the file: 70000 here is file byte 71000.
  in.seekg(70000);
  std::string rest = readAll(in);
  EXPECT_EQ(rest, want.substr(70000));

  // A range that ends where it begins leaves the head alone.
  RangeStream empty(path, 12, to, to);
  EXPECT_EQ(readAll(empty), "smiles,name\n");
  std::remove(path.c_str());
}

TEST(RangeStream, MissingFileFails) {
  RangeStream in(::testing::TempDir() + "no_such_file.csv", 0, 0, 10);
  EXPECT_FALSE(in.isOpen());
  EXPECT_FALSE(in);
}

}  // namespace
}  // namespace tarnel
