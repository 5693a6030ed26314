// Linux only: the application object's executable name against the system's own link to the
// running file.
#include "platform/application.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(ExeNameTest, IsTheRunningFile) {
  platform::TApplication application;
  const std::string exe = application.ExeName();
  struct stat named, running;
  ASSERT_EQ(stat(exe.c_str(), &named), 0) << exe;
  ASSERT_EQ(stat("/proc/self/exe", &running), 0);
  EXPECT_EQ(named.st_ino, running.st_ino);
  EXPECT_EQ(named.st_dev, running.st_dev);
}

}  // namespace
