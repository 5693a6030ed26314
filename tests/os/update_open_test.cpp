// Tests of os::TryOpenForUpdate's answer when the open fails, and of os::CreateOrTruncate over a
// file that has another name too: that other name's content never changes.
#include "os/file.h"

#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "tests/support/hard_link.h"
#include "tests/support/temp_dir.h"

namespace {

using testsupport::MakeHardLink;
using testsupport::ReadBytes;
using testsupport::WriteBytes;

// Prepare builds or leaves out "f" in the test's own folder. Failure is the expected answer, and
// NoFailure means the open succeeds.
struct FailureCase {
  const char* Name;
  std::function<void()> Prepare;
  os::OpenFailure Failure;
};

void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.Name; }

class TryOpenForUpdateTest : public testsupport::TempDirTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(TryOpenForUpdateTest, SaysWhyItFailed) {
  GetParam().Prepare();
  const os::UpdateOpen probe = os::TryOpenForUpdate("f");
  // Opened must be set exactly when no failure is expected, so a failure never comes with an open
  // file.
  EXPECT_EQ(static_cast<bool>(probe.Opened), GetParam().Failure == os::OpenFailure::NoFailure);
  EXPECT_EQ(probe.Failure, GetParam().Failure);
}

// A missing name, a directory and a read-only file all count as NotThere. Only the writable plain
// file opens.
INSTANTIATE_TEST_SUITE_P(
    Table, TryOpenForUpdateTest,
    ::testing::Values(FailureCase{"Opens", [] { WriteBytes("f", "text"); }, os::OpenFailure::NoFailure},
                      FailureCase{"Missing", [] {}, os::OpenFailure::NotThere},
                      FailureCase{"Directory", [] { testsupport::MakeDirectory("f"); }, os::OpenFailure::NotThere},
                      FailureCase{"ReadOnly",
                                  [] {
                                    WriteBytes("f", "text");
                                    testsupport::MakeReadOnly("f");
                                  },
                                  os::OpenFailure::NotThere}),
    [](const ::testing::TestParamInfo<FailureCase>& p) { return std::string(p.param.Name); });

using HardLinkTest = testsupport::TempDirTest;

TEST_F(HardLinkTest, CreateOrTruncateMakesANewFileAndLeavesTheOtherName) {
  // The 5000 bytes are far longer than "new". A truncate through the shared file would therefore
  // show up as lost content under "other".
  const std::string kept(5000, 'k');
  WriteBytes("other", kept);
  // After this, "other" and "waiting.tmp" name one and the same file.
  ASSERT_TRUE(MakeHardLink("other", "waiting.tmp"));
  {
    // The inner scope closes the file before the contents are read back below.
    const os::File file = os::CreateOrTruncate("waiting.tmp");
    ASSERT_TRUE(file);
    EXPECT_TRUE(file.WriteAll("new", 3));
  }
  EXPECT_EQ(ReadBytes("other"), kept);
  EXPECT_EQ(ReadBytes("waiting.tmp"), "new");
  // The name is a file of its own now: a second open writes only it.
  {
    // Here "waiting.tmp" has no second name any more, so this open only replaces its own content.
    const os::File file = os::CreateOrTruncate("waiting.tmp");
    ASSERT_TRUE(file);
    EXPECT_TRUE(file.WriteAll("again", 5));
  }
  EXPECT_EQ(ReadBytes("other"), kept);
  EXPECT_EQ(ReadBytes("waiting.tmp"), "again");
}

}  // namespace
