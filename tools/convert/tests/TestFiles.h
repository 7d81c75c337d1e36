#pragma once
// Files of the converter tests: a whole file's text, and temporary paths
// named after the running test so that tests never share one.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

inline std::string readText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

inline std::string tempPath(const std::string& name) {
  return ::testing::TempDir() + "convert_" + ::testing::UnitTest::GetInstance()->current_test_info()->name() +
         "_" + name;
}
