#pragma once
// splitmix64: a small generator fixed by its definition, so a split made with a given
// seed is the same on every platform and C library.

#include <cstdint>
#include <vector>

namespace tarnel {

class SplitMix64 {
 public:
  explicit SplitMix64(std::uint64_t seed) : state_(seed) {}
  std::uint64_t next();
  // A uniform draw from 0 .. n-1 (n > 0), without modulo bias.
  std::uint64_t below(std::uint64_t n);

 private:
  std::uint64_t state_;
};

// Fisher-Yates shuffle of v in place with the given generator.
void shuffleInPlace(std::vector<int>& v, SplitMix64& gen);

}  // namespace tarnel
