#include "NearestName.h"

#include <algorithm>

namespace tarnel {

std::string nearestName(const std::string& word, const std::vector<std::string>& names) {
  // A shortened name is the likeliest slip.
  if (word.size() >= 2)
    for (const std::string& name : names)
      if (name.compare(0, word.size(), word) == 0) return name;
  std::string best;
  std::size_t bestDistance = std::string::npos;
  for (const std::string& name : names) {
    // Levenshtein distance, one row at a time.
    std::vector<std::size_t> row(name.size() + 1);
    for (std::size_t j = 0; j <= name.size(); ++j) row[j] = j;
    for (std::size_t i = 1; i <= word.size(); ++i) {
      std::size_t diagonal = row[0];
      row[0] = i;
      for (std::size_t j = 1; j <= name.size(); ++j) {
        const std::size_t above = row[j];
        row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (word[i - 1] == name[j - 1] ? 0 : 1)});
        diagonal = above;
      }
    }
    if (row[name.size()] < bestDistance) {
      bestDistance = row[name.size()];
      best = name;
    }
  }
  // A suggestion that shares little with the word helps nobody.
  const std::size_t limit = std::max<std::size_t>(2, word.size() / 3);
  return bestDistance <= limit ? best : "";
}

}  // namespace tarnel
