/*
 * Compares two existing paths by file identity and others by canonical absolute form; an error in
 * the identity check or in making a path canonical gives false.
 */
#include "SameFile.h"

#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

bool sameFile(const std::string& a, const std::string& b) {
  std::error_code error;
  if (fs::exists(a, error) && fs::exists(b, error)) {
    const bool same = fs::equivalent(a, b, error);
    return !error && same;
  }
  const fs::path left = fs::weakly_canonical(fs::absolute(a, error), error);
  if (error) return false;
  const fs::path right = fs::weakly_canonical(fs::absolute(b, error), error);
  return !error && left == right;
}
