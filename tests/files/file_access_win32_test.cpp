// Windows only: CanOpenForUpdate and os::CreateOrTruncate, the status file's writer, against what
// Windows adds to a file, other handles' share modes and the attributes that keep it from being
// written.
#include "files/file_access.h"

#include <windows.h>

#include <string>

#include "os/file.h"
#include "tests/files/temp_dir_fixture.h"
#include "tests/support/other_handle.h"

namespace files_test {
namespace {

using testsupport::ShareAll;
using testsupport::OtherHandle;

struct HolderCase {
  const char* Name;
  DWORD Access;
  DWORD Share;
  bool Expected;
};

void PrintTo(const HolderCase& c, std::ostream* os) { *os << c.Name; }

class HeldFileTest : public TempDirTest, public ::testing::WithParamInterface<HolderCase> {};

// The probe reads and writes, so whoever holds the file must share both.
TEST_P(HeldFileTest, CanOpenForUpdateOnlyWhereTheHolderSharesReadingAndWriting) {
  WriteBytes("f", "contents");
  {
    const OtherHandle holder("f", GetParam().Access, GetParam().Share);
    ASSERT_TRUE(holder) << GetLastError();
    EXPECT_EQ(files::CanOpenForUpdate("f"), GetParam().Expected);
  }
  EXPECT_EQ(ReadBytes("f"), "contents");
}

INSTANTIATE_TEST_SUITE_P(
    Table, HeldFileTest,
    ::testing::Values(HolderCase{"SharingNothing", GENERIC_READ, 0, false},
                      HolderCase{"SharingReading", GENERIC_READ, FILE_SHARE_READ, false},
                      HolderCase{"SharingReadingAndDeletion", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, false},
                      HolderCase{"SharingWriting", GENERIC_READ, FILE_SHARE_WRITE, false},
                      HolderCase{"SharingReadingAndWriting", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, true},
                      HolderCase{"SharingEverything", GENERIC_READ | GENERIC_WRITE, ShareAll, true},
                      HolderCase{"WriterSharingEverything", GENERIC_WRITE, ShareAll, true}),
    [](const ::testing::TestParamInfo<HolderCase>& p) { return std::string(p.param.Name); });

struct AttributeCase {
  const char* Name;
  DWORD Attribute;
  bool CanOpenForUpdate;
};

void PrintTo(const AttributeCase& c, std::ostream* os) { *os << c.Name; }

class FileAttributeTest : public TempDirTest, public ::testing::WithParamInterface<AttributeCase> {};

// Windows refuses to overwrite a hidden or system file in place; updating one is allowed. Root
// and administrators count read-only as everyone else does.
TEST_P(FileAttributeTest, NoOutputOverTheFileAndUpdateOnlyWhereWritable) {
  WriteBytes("f", "contents");
  ASSERT_TRUE(SetFileAttributesA("f", GetParam().Attribute)) << GetLastError();
  EXPECT_EQ(files::CanOpenForUpdate("f"), GetParam().CanOpenForUpdate);
  EXPECT_FALSE(os::CreateOrTruncate("f"));
  EXPECT_EQ(GetFileAttributesA("f") & ~FILE_ATTRIBUTE_ARCHIVE, GetParam().Attribute);
  EXPECT_EQ(ReadBytes("f"), "contents");
}

INSTANTIATE_TEST_SUITE_P(Table, FileAttributeTest,
                         ::testing::Values(AttributeCase{"ReadOnly", FILE_ATTRIBUTE_READONLY, false},
                                           AttributeCase{"Hidden", FILE_ATTRIBUTE_HIDDEN, true},
                                           AttributeCase{"System", FILE_ATTRIBUTE_SYSTEM, true}),
                         [](const ::testing::TestParamInfo<AttributeCase>& p) { return std::string(p.param.Name); });

}  // namespace
}  // namespace files_test
