#pragma once
// Helpers shared by the test programs: fixture paths, expected failures, and running a
// built program in a scratch directory.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

#include "General.h"

namespace testSupport {

inline std::string fixture(const std::string& name) { return std::string(TARNEL_TEST_DATA) + "/" + name; }
inline std::string sourceFile(const std::string& name) { return std::string(TARNEL_SOURCE_DIR) + "/" + name; }

inline std::string readText(const std::string& path) {
  std::ifstream in(path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

inline void writeText(const std::filesystem::path& path, const std::string& text) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path) << text;
}

// Runs `body`, which must throw Fatal with status 1; returns the message ("" and a test
// failure when nothing was thrown). Standard output of the body is swallowed.
template <typename Body>
std::string fatalMessage(Body body) {
  testing::internal::CaptureStdout();
  try {
    body();
  } catch (const Fatal& e) {
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(e.status(), 1);
    return e.message();
  }
  testing::internal::GetCapturedStdout();
  ADD_FAILURE() << "expected a Fatal error";
  return "";
}

// A fresh directory under the system's temporary directory, removed with the object.
class ScratchDir {
 public:
  ScratchDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "tarnel-test-XXXXXX").string();
    if (!mkdtemp(pattern.data())) ADD_FAILURE() << "cannot create a scratch directory";
    path_ = pattern;
  }
  ~ScratchDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

struct RunResult {
  int status;
  std::string out, err;
};

// Runs a program with arguments (already shell-quoted where needed) inside `dir`.
inline RunResult runIn(const std::filesystem::path& dir, const std::string& program, const std::string& args) {
  const std::string out = (dir / ".stdout").string(), err = (dir / ".stderr").string();
  const std::string command = "cd '" + dir.string() + "' && '" + program + "' " + args + " >'" + out + "' 2>'" + err + "'";
  const int raw = std::system(command.c_str());
  RunResult result{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, readText(out), readText(err)};
  std::filesystem::remove(out);
  std::filesystem::remove(err);
  return result;
}

}  // namespace testSupport
