#pragma once
// The known name a slip of the keyboard most likely meant.

#include <string>
#include <vector>

namespace tarnel {

// The known name closest to `word` by edit distance (a name it begins is
// closest), or "" when none is close.
std::string nearestName(const std::string& word, const std::vector<std::string>& names);

}  // namespace tarnel
