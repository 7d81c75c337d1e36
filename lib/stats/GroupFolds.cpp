/*
 * Assigns items to folds in three passes: collect the item indices per key, order the groups by
 * size, then hand out whole groups while tracking each fold's load. Group numbers follow first
 * appearance rather than the map's key order, and the stable sort preserves that among equal
 * sizes.
 */
#include "GroupFolds.h"

#include <algorithm>
#include <map>

namespace tarnel {

std::vector<int> groupFolds(const std::vector<std::string>& groupKey, int k) {
  std::map<std::string, int> index;  // key -> group number by first appearance
  std::vector<std::vector<int>> members;
  for (int i = 0; i < static_cast<int>(groupKey.size()); ++i) {
    auto [it, fresh] = index.try_emplace(groupKey[i], static_cast<int>(members.size()));
    if (fresh) members.emplace_back();
    members[it->second].push_back(i);
  }
  std::vector<int> order(members.size());
  for (int g = 0; g < static_cast<int>(order.size()); ++g) order[g] = g;
  std::stable_sort(order.begin(), order.end(),
                   [&](int a, int b) { return members[a].size() > members[b].size(); });
  std::vector<int> fold(groupKey.size(), 0);
  std::vector<std::size_t> filled(static_cast<std::size_t>(std::max(k, 1)), 0);
  for (const int g : order) {
    // The first minimum is returned, which settles ties towards the lower fold.
    const auto emptiest = std::min_element(filled.begin(), filled.end()) - filled.begin();
    for (const int i : members[g]) fold[i] = static_cast<int>(emptiest);
    filled[emptiest] += members[g].size();
  }
  return fold;
}

}  // namespace tarnel
