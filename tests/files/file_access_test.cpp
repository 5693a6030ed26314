// Tests of CanOpenForUpdate: which names count as present, read-only files failing even for root.
#include "files/file_access.h"

#include <functional>
#include <string>

#include "tests/files/temp_dir_fixture.h"

namespace files_test {
namespace {

using FileAccessTest = TempDirTest;

// Prepare makes the entry named f. Probed is the name passed to CanOpenForUpdate and may differ
// from it.
struct ProbeCase {
  const char* Name;
  std::function<void()> Prepare;
  std::string Probed;
  bool Expected;
};

void PrintTo(const ProbeCase& c, std::ostream* os) { *os << c.Name; }

class CanOpenForUpdateTest : public TempDirTest, public ::testing::WithParamInterface<ProbeCase> {};

TEST_P(CanOpenForUpdateTest, Answers) {
  GetParam().Prepare();
  EXPECT_EQ(files::CanOpenForUpdate(GetParam().Probed), GetParam().Expected);
}

// A file with no bytes counts as present, while a directory does not. The last row passes f, a
// zero byte and more text. It answers true only because the name ends at the zero byte, since
// nothing named missing exists.
INSTANTIATE_TEST_SUITE_P(
    Table, CanOpenForUpdateTest,
    ::testing::Values(
        ProbeCase{"Missing", [] {}, "f", false},
        ProbeCase{"EmptyFile", [] { WriteBytes("f", ""); }, "f", true},
        ProbeCase{"Directory", [] { MakeDirectory("f"); }, "f", false},
        ProbeCase{"ReadOnly",
                  [] {
                    WriteBytes("f", "text");
                    MakeReadOnly("f");
                  },
                  "f", false},
        ProbeCase{"NormalFile", [] { WriteBytes("f", "text"); }, "f", true},
        ProbeCase{"ZeroByteEndsName", [] { WriteBytes("f", "text"); }, std::string("f\0missing", 9), true}),
    [](const ::testing::TestParamInfo<ProbeCase>& p) { return std::string(p.param.Name); });

// Probing must not truncate or rewrite the file: after a true answer its bytes read back
// unchanged.
TEST_F(FileAccessTest, CanOpenForUpdateLeavesTheFileAsItWas) {
  WriteBytes("f", "contents");
  EXPECT_TRUE(files::CanOpenForUpdate("f"));
  EXPECT_EQ(ReadBytes("f"), "contents");
}

}  // namespace
}  // namespace files_test
