// Tests of the application object's executable name and the path helper.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <filesystem>
#include <string>

#include "platform/application.h"
#include "platform/sysutils.h"

namespace {

#ifdef _WIN32
// Windows has no /proc/self/exe to compare with: the name must be this very program's, in full.
TEST(ExeNameTest, NamesTheRunningFileByItsFullPath) {
  platform::TApplication application;
  const std::filesystem::path exe = application.ExeName();
  EXPECT_TRUE(exe.is_absolute()) << exe;
  EXPECT_TRUE(std::filesystem::is_regular_file(exe)) << exe;
  EXPECT_EQ(exe.filename(), "platform_tests.exe");
}

TEST(ExtractFilePathTest, KeepsEverythingUpToTheLastBackslashOrDriveColon) {
  EXPECT_EQ(platform::ExtractFilePath("C:\\App\\lumivel.exe"), "C:\\App\\");
  EXPECT_EQ(platform::ExtractFilePath("C:\\lumivel.exe"), "C:\\");
  EXPECT_EQ(platform::ExtractFilePath("C:lumivel.exe"), "C:");
  EXPECT_EQ(platform::ExtractFilePath("lumivel.exe"), "");
  EXPECT_EQ(platform::ExtractFilePath("C:\\App\\"), "C:\\App\\");
  EXPECT_EQ(platform::ExtractFilePath("C:\\App/lumivel.exe"), "C:\\");
}
#else
TEST(ExeNameTest, NamesTheRunningFileByItsFullPath) {
  platform::TApplication application;
  const std::string exe = application.ExeName();
  ASSERT_FALSE(exe.empty());
  EXPECT_EQ(exe.front(), '/');
  struct stat named, running;
  ASSERT_EQ(stat(exe.c_str(), &named), 0);
  ASSERT_EQ(stat("/proc/self/exe", &running), 0);
  EXPECT_EQ(named.st_ino, running.st_ino);
  EXPECT_EQ(named.st_dev, running.st_dev);
}

TEST(ExtractFilePathTest, KeepsEverythingUpToTheLastSlash) {
  EXPECT_EQ(platform::ExtractFilePath("/opt/app/lumivel"), "/opt/app/");
  EXPECT_EQ(platform::ExtractFilePath("/lumivel"), "/");
  EXPECT_EQ(platform::ExtractFilePath("lumivel"), "");
  EXPECT_EQ(platform::ExtractFilePath("/opt/app/"), "/opt/app/");
}
#endif

}  // namespace
