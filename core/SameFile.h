#pragma once
// Whether two paths name one file, so that an output never replaces an input.

#include <string>

// Existing files are compared by identity (device and inode: links, "./x" and
// "x" agree); a path that does not exist yet is compared with the other by its
// normalised absolute form.
bool sameFile(const std::string& a, const std::string& b);
