// Linux only: os::TryOpenForUpdate's answer for failures that need Linux to produce them, a
// running program's image and a process out of descriptors among them.
#include "os/file.h"

#include <string>

#include <gtest/gtest.h>

#include "tests/support/descriptor_limit_linux.h"
#include "tests/support/temp_dir.h"

namespace {

using UpdateOpenTest = testsupport::TempDirTest;

TEST_F(UpdateOpenTest, APathThroughAFileIsNotThere) {
  testsupport::WriteBytes("f", "text");
  EXPECT_EQ(os::TryOpenForUpdate("f/g").Failure, os::OpenFailure::NotThere);
}

TEST_F(UpdateOpenTest, ARunningProgramIsNotThere) {
  EXPECT_EQ(os::TryOpenForUpdate("/proc/self/exe").Failure, os::OpenFailure::NotThere);
}

// Out of descriptors, the open tells nothing about the file, which is there all along.
TEST_F(UpdateOpenTest, OutOfDescriptorsIsUnknown) {
  testsupport::WriteBytes("f", "text");
  os::OpenFailure failure;
  {
    const testsupport::NoFreeDescriptors limit;
    failure = os::TryOpenForUpdate("f").Failure;
  }
  EXPECT_EQ(failure, os::OpenFailure::Unknown);
  EXPECT_EQ(os::TryOpenForUpdate("f").Failure, os::OpenFailure::NoFailure);
}

}  // namespace
