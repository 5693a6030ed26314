// Test support, portable. TempDirTest runs every test in a fresh folder of its own: the folder is
// the current directory while the test runs and is removed afterwards, and a test that leaves a
// file open fails. Names the helpers take are relative to that folder unless they say otherwise.
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

namespace testsupport {

// How many descriptors (Linux) or handles on files and folders (Windows) this process holds
// open, or -1 when the system cannot tell. Only differences mean anything: the count includes
// what the runtime holds.
long OpenFileCount();

// Creates a folder under the system's temporary folder that did not exist before, named after
// `prefix`, and returns its path; an empty path when none could be made.
std::filesystem::path MakeUniqueDirectory(const std::string& prefix);

inline void WriteBytes(const std::string& name, const std::string& bytes) {
  std::ofstream(name, std::ios::binary | std::ios::trunc) << bytes;
}

inline std::string ReadBytes(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Takes every write permission away: the file is read-only as the system counts it, for root and
// administrators too (libstdc++ sets the read-only attribute on Windows).
inline void MakeReadOnly(const std::string& name) {
  namespace fs = std::filesystem;
  std::error_code error;
  fs::permissions(name, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  fs::perm_options::remove, error);
  ASSERT_FALSE(error) << name << ": " << error.message();
}

inline void MakeDirectory(const std::string& name) {
  std::error_code error;
  ASSERT_TRUE(std::filesystem::create_directory(name, error)) << name << ": " << error.message();
}

class TempDirTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The test's folder as the current directory names it: absolute, links resolved.
  const std::string& Dir() const { return dir_; }

  // Off for a test whose code opens files on threads of its own, where the count is a race.
  bool checkOpenFiles_ = true;

 private:
  std::filesystem::path previous_;
  std::string dir_;
  long openFiles_ = 0;
};

}  // namespace testsupport
