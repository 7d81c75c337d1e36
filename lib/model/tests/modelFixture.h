#pragma once
// A model directory kept in the tree (two seed models trained on 40 ESOL
// molecules by an earlier tarnel train), copied into scratch directories that
// tests may break.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "General.h"

namespace modelFixture {

inline std::string fixtureDir() { return std::string(TARNEL_SOURCE_DIR) + "/lib/model/tests/data/esol40"; }

inline std::string readText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

inline void writeText(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

class Scratch {
 public:
  Scratch() {
    std::string pattern = (std::filesystem::temp_directory_path() / "tarnel-test-XXXXXX").string();
    if (!mkdtemp(pattern.data())) ADD_FAILURE() << "cannot create a scratch directory";
    path_ = pattern;
  }
  ~Scratch() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;
  std::string path(const std::string& name = "") const { return name.empty() ? path_ : path_ + "/" + name; }
  // A copy of the fixture model at path("model").
  std::string model() const {
    std::filesystem::copy(fixtureDir(), path("model"), std::filesystem::copy_options::recursive);
    return path("model");
  }

 private:
  std::string path_;
};

// The text with the first line starting with `from` replaced by `to` ("" removes it).
inline std::string replacedLine(const std::string& text, const std::string& from, const std::string& to) {
  std::istringstream in(text);
  std::string out, line;
  bool done = false;
  while (std::getline(in, line)) {
    if (!done && line.compare(0, from.size(), from) == 0) {
      done = true;
      if (!to.empty()) out += to + "\n";
      continue;
    }
    out += line + "\n";
  }
  EXPECT_TRUE(done) << from;
  return out;
}

// The message of the Fatal that `body` throws ("" and a failure when none is thrown).
template <typename Body>
std::string fatalMessage(Body body) {
  try {
    body();
  } catch (const Fatal& e) {
    return e.message();
  }
  ADD_FAILURE() << "expected a Fatal error";
  return "";
}

}  // namespace modelFixture
