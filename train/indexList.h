#pragma once
// List files (train, validation, test): a count n, then n 0-based molecule indices.

#include <istream>
#include <string>
#include <vector>

// Reads a list whose indices must lie in 0..numMolecules-1. A count of 0 or less gives
// an empty list. An unreadable count or entry, a file that ends early, or an index out
// of range throws Fatal naming `fileName` and the entry. Order and duplicates are kept.
std::vector<int> readIndexList(std::istream& in, const std::string& fileName, int numMolecules);

// Opens and reads a list file; false (and `list` untouched) when it cannot be opened.
bool readIndexListFile(const std::string& path, int numMolecules, std::vector<int>& list);
