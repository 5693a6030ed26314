// Windows only: what the share modes of os/file.h's opens leave to others while we hold a file.
// A target program reads and rewrites the status file and deletes it to say it is up, all while
// the splash may hold it; only the picture is kept from writers while it is shown.
#include "os/file.h"

#include <windows.h>

#include <filesystem>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "tests/support/other_handle.h"
#include "tests/support/temp_dir.h"

namespace {

using testsupport::OthersMayOpen;

struct ShareCase {
  const char* Name;
  std::function<os::File(const std::string&)> Open;
  bool OthersMayWrite;
};

void PrintTo(const ShareCase& c, std::ostream* os) { *os << c.Name; }

class ShareModeTest : public testsupport::TempDirTest, public ::testing::WithParamInterface<ShareCase> {};

TEST_P(ShareModeTest, OthersMayReadRenameAndDeleteAndWriteUnlessDenied) {
  testsupport::WriteBytes("held", "contents");
  {
    const os::File held = GetParam().Open("held");
    ASSERT_TRUE(held);
    EXPECT_TRUE(OthersMayOpen("held", GENERIC_READ));
    EXPECT_EQ(OthersMayOpen("held", GENERIC_WRITE), GetParam().OthersMayWrite);
    EXPECT_TRUE(MoveFileA("held", "renamed")) << GetLastError();
    EXPECT_TRUE(DeleteFileA("renamed")) << GetLastError();
  }
  // A deleted file goes once its last handle is closed.
  EXPECT_FALSE(std::filesystem::exists("held"));
  EXPECT_FALSE(std::filesystem::exists("renamed"));
}

INSTANTIATE_TEST_SUITE_P(
    Opens, ShareModeTest,
    ::testing::Values(ShareCase{"ForReadingDenyWriters", os::OpenForReadingDenyWriters, false},
                      ShareCase{"ForReading", os::OpenForReading, true},
                      ShareCase{"ForUpdate", os::OpenForUpdate, true},
                      ShareCase{"CreateOrTruncate", os::CreateOrTruncate, true}),
    [](const ::testing::TestParamInfo<ShareCase>& p) { return std::string(p.param.Name); });

}  // namespace
