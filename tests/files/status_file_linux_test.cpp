// Linux only: the status file and the permissions a new file gets.
#include "files/status_file.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "tests/files/recording_view.h"
#include "tests/files/temp_dir_fixture.h"
#include "tests/support/descriptor_limit_linux.h"

namespace files_test {
namespace {

using StatusFileTest = TempDirTest;

const char* const Status = "waiting.tmp";

// The target must be able to rewrite what the splash creates. Windows has no umask; its
// counterpart checks the new file's attributes (status_file_win32_test).
TEST_F(StatusFileTest, WriteCreatesAWritableFile) {
  const mode_t old = umask(022);
  RecordingView view;
  files::WriteStatusFile("x", view);
  umask(old);
  struct stat st;
  ASSERT_EQ(stat(Status, &st), 0);
  EXPECT_NE(st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH), 0u);
}

// A process out of descriptors cannot open the status file, which is still there: the poll keeps
// waiting and leaves the caption, and once descriptors are free again it reads the file.
TEST_F(StatusFileTest, PollOutOfDescriptorsKeepsWaiting) {
  testsupport::WriteBytes(Status, "Step 1 of 5");
  RecordingView view;
  files::PollResult result;
  {
    const testsupport::NoFreeDescriptors limit;
    result = files::PollStatusFile(view);
  }
  EXPECT_EQ(result, files::PollResult::KeepWaiting);
  EXPECT_TRUE(view.Events.empty());
  EXPECT_EQ(files::PollStatusFile(view), files::PollResult::KeepWaiting);
  ASSERT_EQ(view.Events.size(), 1u);
  EXPECT_EQ(view.Events[0], "caption:Step 1 of 5");
}

}  // namespace
}  // namespace files_test
