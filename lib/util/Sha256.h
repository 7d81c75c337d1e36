#pragma once
// SHA-256 (FIPS 180-4): the one checksum of the project, for what a model
// directory and an experiment record of their input and output files.

#include <array>
#include <cstdint>
#include <string>

namespace tarnel {

class Sha256 {
 public:
  Sha256();
  void update(const void* data, std::size_t length);
  void update(const std::string& text) { update(text.data(), text.size()); }
  // The digest as 64 lowercase hexadecimal digits; the object is spent afterwards.
  std::string hexDigest();

 private:
  void compress(const std::uint8_t* block);
  std::array<std::uint32_t, 8> state_;
  std::array<std::uint8_t, 64> buffer_{};
  std::size_t buffered_ = 0;
  std::uint64_t length_ = 0;
};

std::string sha256Hex(const std::string& text);

// A whole file's digest and size; throws Error naming the path when it cannot be read.
struct FileDigest {
  std::string sha256;
  std::uint64_t bytes = 0;
};
FileDigest digestFile(const std::string& path);
std::string sha256File(const std::string& path);

}  // namespace tarnel
