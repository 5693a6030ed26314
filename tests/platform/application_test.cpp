// Tests of the application object's executable name: this very program, by its full path.
#include "platform/application.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

TEST(ExeNameTest, NamesAnExistingFileByItsFullPath) {
  platform::TApplication application;
  const std::filesystem::path exe = application.ExeName();
  EXPECT_TRUE(exe.is_absolute()) << exe;
  EXPECT_TRUE(std::filesystem::is_regular_file(exe)) << exe;
  EXPECT_EQ(exe.stem(), "platform_tests") << exe;
}

}  // namespace
