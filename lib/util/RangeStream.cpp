/*
 * Presents chosen byte ranges of one file as a single continuous text by refilling a 64 KiB buffer
 * from whichever range holds the current position. underflow() moves that position past the used
 * buffer and reads, while the seek functions only set it and empty the buffer, leaving the file
 * access to the next read.
 */
#include "RangeStream.h"

#include <algorithm>

namespace tarnel {

RangeBuffer::RangeBuffer(const std::string& path, std::vector<ByteRange> ranges)
    : ranges_(std::move(ranges)), buffer_(1 << 16) {
  file_.open(path, std::ios::in | std::ios::binary);
  for (const ByteRange& r : ranges_) size_ += r.end > r.begin ? r.end - r.begin : 0;
  setg(buffer_.data(), buffer_.data(), buffer_.data());
}

RangeBuffer::int_type RangeBuffer::underflow() {
  if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
  // The old buffer is used up here, so its length moves at_ to the next unread byte. Emptying the
  // get area at once keeps a failed read from counting those bytes twice.
  at_ += static_cast<std::uint64_t>(egptr() - eback());
  setg(buffer_.data(), buffer_.data(), buffer_.data());
  // Find the range holding position at_ and read what the buffer takes of it.
  std::uint64_t skipped = 0;
  for (const ByteRange& r : ranges_) {
    const std::uint64_t length = r.end > r.begin ? r.end - r.begin : 0;
    // With the ranges [0, 10) and [50, 80), position 15 falls in the second: skipped is 10, the
    // file offset 50 + 5 = 55, and at most 25 bytes are wanted.
    if (at_ < skipped + length) {
      const std::uint64_t offset = r.begin + (at_ - skipped);
      const auto want = static_cast<std::streamsize>(std::min<std::uint64_t>(buffer_.size(), skipped + length - at_));
      if (file_.pubseekpos(static_cast<std::streamoff>(offset), std::ios::in) != static_cast<std::streamoff>(offset))
        return traits_type::eof();
      const std::streamsize got = file_.sgetn(buffer_.data(), want);
      if (got <= 0) return traits_type::eof();
      setg(buffer_.data(), buffer_.data(), buffer_.data() + got);
      return traits_type::to_int_type(*gptr());
    }
    skipped += length;
  }
  return traits_type::eof();
}

RangeBuffer::pos_type RangeBuffer::seekoff(off_type offset, std::ios::seekdir dir, std::ios::openmode which) {
  const auto here = static_cast<off_type>(at_) + (gptr() - eback());
  const off_type base = dir == std::ios::beg ? 0 : dir == std::ios::cur ? here : static_cast<off_type>(size_);
  return seekpos(pos_type(base + offset), which);
}

RangeBuffer::pos_type RangeBuffer::seekpos(pos_type position, std::ios::openmode which) {
  const off_type to = position;
  if (!(which & std::ios::in) || to < 0 || static_cast<std::uint64_t>(to) > size_) return pos_type(off_type(-1));
  at_ = static_cast<std::uint64_t>(to);
  setg(buffer_.data(), buffer_.data(), buffer_.data());
  return position;
}

// The base is built before buffer_, so it starts with a null buffer; rdbuf() then attaches the
// finished member and clears the badbit which the null had set.
RangeStream::RangeStream(const std::string& path, std::uint64_t headEnd, std::uint64_t from, std::uint64_t to)
    : std::istream(nullptr), buffer_(path, {{0, headEnd}, {from, to}}) {
  rdbuf(&buffer_);
  if (!buffer_.isOpen()) setstate(std::ios::failbit);
}

}  // namespace tarnel
