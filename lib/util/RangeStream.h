#pragma once
// An input stream over two byte ranges of one file read as one text: the
// file's head (a CSV's header row) and one shard's range. Seekable, so a
// reader can ask its size and position as it does of the whole file.

#include <cstdint>
#include <fstream>
#include <istream>
#include <string>
#include <vector>

namespace tarnel {

struct ByteRange {
  std::uint64_t begin = 0, end = 0;
};

class RangeBuffer : public std::streambuf {
 public:
  RangeBuffer(const std::string& path, std::vector<ByteRange> ranges);
  bool isOpen() const { return file_.is_open(); }

 protected:
  int_type underflow() override;
  pos_type seekoff(off_type offset, std::ios::seekdir dir, std::ios::openmode which) override;
  pos_type seekpos(pos_type position, std::ios::openmode which) override;

 private:
  std::filebuf file_;
  std::vector<ByteRange> ranges_;
  std::uint64_t size_ = 0;  // of the ranges together
  std::uint64_t at_ = 0;    // position of the buffer's start in the joined text
  std::vector<char> buffer_;
};

class RangeStream : public std::istream {
 public:
  // The file's bytes [0, headEnd) and then [from, to).
  RangeStream(const std::string& path, std::uint64_t headEnd, std::uint64_t from, std::uint64_t to);
  bool isOpen() const { return buffer_.isOpen(); }

 private:
  RangeBuffer buffer_;
};

}  // namespace tarnel
