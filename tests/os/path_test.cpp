// Tests of the running program's path and of the directory part of a path, by the delimiters of
// the system the tests run on (listed in path_<system>_test.cpp).
#include "os/path.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/os/directory_part.h"

namespace directorypart {

TEST_P(DirectoryPartTest, KeepsEverythingUpToTheLastDelimiter) {
  EXPECT_EQ(os::ExtractFilePath(GetParam().Path), GetParam().Directory);
}

}  // namespace directorypart

namespace {

TEST(ExecutablePathTest, EndsWithTheTestProgramsOwnName) {
  const std::string path = os::ExecutablePath();
  const std::string name = path.substr(os::ExtractFilePath(path).size());
  EXPECT_EQ(name.rfind("os_tests", 0), 0u) << path;
  EXPECT_FALSE(os::ExtractFilePath(path).empty());
}

}  // namespace
