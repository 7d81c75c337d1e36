#pragma once
// A stream that drops everything (for library text nobody wants).

#include <ostream>
#include <streambuf>

namespace tarnel {

class NullStream : public std::ostream {
 public:
  NullStream() : std::ostream(&buffer_) {}

 private:
  struct Buffer : std::streambuf {
    int overflow(int c) override { return traits_type::not_eof(c); }
  } buffer_;
};

}  // namespace tarnel
