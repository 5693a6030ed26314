// Windows only: the status file and the attributes Windows gives files.
#include "files/status_file.h"

#include <windows.h>

#include <string>

#include <gmock/gmock.h>

#include "tests/files/recording_view.h"
#include "tests/files/temp_dir_fixture.h"

namespace files_test {
namespace {

using StatusFileTest = TempDirTest;

const char* const Status = "waiting.tmp";

// The target must be able to rewrite and delete what the splash creates.
TEST_F(StatusFileTest, WriteCreatesAFileWithNormalAttributes) {
  RecordingView view;
  files::WriteStatusFile("x", view);
  const DWORD attributes = GetFileAttributesA(Status);
  ASSERT_NE(attributes, INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM), 0u);
  EXPECT_EQ(ReadBytes(Status), "x");
}

class UnwritableStatusFileTest : public TempDirTest, public ::testing::WithParamInterface<DWORD> {};

// Windows will not overwrite a hidden or a system file in place (read-only is in the portable tests).
TEST_P(UnwritableStatusFileTest, WriteReportsOnceAndLeavesIt) {
  WriteBytes(Status, "old contents");
  ASSERT_TRUE(SetFileAttributesA(Status, GetParam())) << GetLastError();
  RecordingView view;
  files::WriteStatusFile("Loading . . .", view);
  EXPECT_THAT(view.Events, ::testing::ElementsAre("message:The file could not be saved"));
  EXPECT_EQ(ReadBytes(Status), "old contents");
}

INSTANTIATE_TEST_SUITE_P(Attributes, UnwritableStatusFileTest,
                         ::testing::Values(FILE_ATTRIBUTE_HIDDEN, FILE_ATTRIBUTE_SYSTEM),
                         [](const ::testing::TestParamInfo<DWORD>& p) {
                           return std::string(p.param == FILE_ATTRIBUTE_HIDDEN ? "Hidden" : "System");
                         });

}  // namespace
}  // namespace files_test
