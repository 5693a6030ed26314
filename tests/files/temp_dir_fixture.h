// Test support for the files layer: every test runs in a fresh temporary folder of its own.
// The fixture also checks that no test leaves a file descriptor open.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

#include "tests/support/open_fds.h"

namespace files_test {

// Helpers for the files a test prepares and reads back, names relative to the test's folder.
inline void WriteBytes(const std::string& name, const std::string& bytes) {
  std::ofstream(name, std::ios::binary | std::ios::trunc) << bytes;
}

inline std::string ReadBytes(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void MakeReadOnly(const std::string& name) { ASSERT_EQ(chmod(name.c_str(), 0444), 0); }

inline void MakeDirectory(const std::string& name) { ASSERT_EQ(mkdir(name.c_str(), 0755), 0); }

class TempDirTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char old[PATH_MAX];
    ASSERT_NE(getcwd(old, sizeof old), nullptr);
    oldCwd_ = old;
    std::string pattern = (std::filesystem::temp_directory_path() / "lumivel-files-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    ASSERT_EQ(chdir(dir_.c_str()), 0);
    openFds_ = testsupport::OpenFdCount();
  }

  void TearDown() override {
    EXPECT_EQ(testsupport::OpenFdCount(), openFds_) << "a file was left open";
    EXPECT_EQ(chdir(oldCwd_.c_str()), 0);
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }

 private:
  std::string oldCwd_;
  std::string dir_;
  int openFds_ = 0;
};

}  // namespace files_test
