// Linux only: the status file and the permissions a new file gets.
#include "files/status_file.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "tests/files/recording_view.h"
#include "tests/files/temp_dir_fixture.h"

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

}  // namespace
}  // namespace files_test
