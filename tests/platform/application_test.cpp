// Tests of the application object's executable name and the path helper.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "platform/application.h"
#include "platform/sysutils.h"

namespace {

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

}  // namespace
