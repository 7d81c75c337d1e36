#pragma once
// The space of a hyper-parameter search, read from a small text file, and the
// candidates drawn from it. One line per entry, '#' starts a comment:
//
//   mode grid | mode random N     every combination, or N distinct random draws
//   random-seed S                 seed of the random draws (default 1)
//   KEY V1 V2 ...                 a list of values of a myOptions key
//   KEY LO to HI step S           the list LO, LO + S, ... up to HI; for an
//                                 integer key each value rounded, repeats once
//   KEY uniform LO HI             random only: uniform between LO and HI
//   KEY log LO HI                 random only: log-uniform between LO and HI
//
// A key with one value fixes it for every candidate. Bounds and steps are
// finite numbers.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace tarnel {

struct SearchDimension {
  std::string key;
  std::vector<std::string> values;  // the list; empty for a continuous range
  double low = 0, high = 0;
  bool logScale = false;
};

struct SearchSpace {
  bool grid = true;
  int draws = 0;  // random mode: how many candidates
  std::uint64_t seed = 1;
  std::vector<SearchDimension> dimensions;  // in file order
};

// One candidate: a value (as written into myOptions) per dimension, in order.
using Candidate = std::vector<std::pair<std::string, std::string>>;

// Throws tarnel::Error naming the file and line of anything malformed, of keys that
// are not options, and of seed and folds, which the search sets itself.
SearchSpace parseSearchSpace(const std::string& text, const std::string& source);

// Grid: every combination, the last dimension changing fastest. Random: up to
// `draws` distinct candidates from the seeded generator (fewer only when the
// lists allow fewer combinations). The same space gives the same candidates.
std::vector<Candidate> drawCandidates(const SearchSpace& space);

}  // namespace tarnel
