// Windows only: the application object's executable name, with the extension Windows gives it.
#include "platform/application.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

// Windows has no /proc/self/exe to compare with: the name must be this very program's, in full.
TEST(ExeNameTest, NamesThisProgramInFull) {
  platform::TApplication application;
  EXPECT_EQ(std::filesystem::path(application.ExeName()).filename(), "platform_tests.exe");
}

}  // namespace
