// Windows only: a picture and the other handles on its file. The picture is opened denying
// writers, so nobody changes it while it is shown; deleting it stays allowed.
#include "platform/bitmap.h"

#include <windows.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/sysutils.h"
#include "tests/support/bmp_writer.h"
#include "tests/support/other_handle.h"
#include "tests/support/temp_dir.h"

namespace {

using platform::TBitmap;
using testsupport::ShareAll;
using testsupport::OtherHandle;
using testsupport::OthersMayOpen;

// Large enough that its rows stay in the file until they are asked for.
constexpr int Width = 301, Height = 700;

// Mixes both coordinates so neighbouring pixels differ, masked to 24 bits because the file stores
// no alpha. For example, (2, 1) gives 2*7 + 1*13 = 27, which is 0x00001B.
std::uint32_t Colour(int x, int y) { return static_cast<std::uint32_t>((x * 7 + y * 13) & 0xFFFFFF); }

void WritePicture(const std::string& name) {
  const std::vector<std::uint8_t> bytes = testsupport::Bitmap24(Width, Height, Colour);
  // The unnamed stream is destroyed at the end of this statement, so the file is flushed and
  // closed before any test opens it.
  std::ofstream(name, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                              static_cast<std::streamsize>(bytes.size()));
}

// Reading every pixel through Pixels() makes the bitmap read all rows, which the row test relies
// on to see the file closed. Pixels are row-major at y*Width+x, and each carries the opaque alpha
// 0xFF000000 on top of Colour.
void ExpectThePicture(const TBitmap& bitmap) {
  ASSERT_EQ(bitmap.Width(), Width);
  ASSERT_EQ(bitmap.Height(), Height);
  const std::vector<std::uint32_t> all = bitmap.Pixels();
  for (int y = 0; y < Height; ++y)
    for (int x = 0; x < Width; ++x)
      ASSERT_EQ(all[static_cast<std::size_t>(y) * Width + x], 0xFF000000 | Colour(x, y)) << x << "," << y;
}

// One other handle on the file: the access it asks for, what it lets others share, and whether
// LoadFromFile must still succeed beside it.
struct HolderCase {
  const char* Name;
  DWORD Access;
  DWORD Share;
  bool Loads;
};

void PrintTo(const HolderCase& c, std::ostream* os) { *os << c.Name; }

class HeldPictureTest : public testsupport::TempDirTest, public ::testing::WithParamInterface<HolderCase> {};

// Loading fails when the holder may write, because the loader denies writers, or when the holder
// shares nothing. A holder sharing only reading still lets the loader in, because the loader
// itself only reads.
TEST_P(HeldPictureTest, LoadsOnlyWhenNobodyWritesAndReadingIsShared) {
  WritePicture("held.bmp");
  const OtherHandle holder("held.bmp", GetParam().Access, GetParam().Share);
  // GetLastError tells why the holder itself could not open the file.
  ASSERT_TRUE(holder) << GetLastError();
  TBitmap bitmap;
  if (GetParam().Loads) {
    bitmap.LoadFromFile("held.bmp");
    ExpectThePicture(bitmap);
  } else {
    try {
      bitmap.LoadFromFile("held.bmp");
      ADD_FAILURE() << "loaded";
    } catch (const platform::EFOpenError& e) {
      // The message names the file exactly as it was passed in.
      EXPECT_EQ(e.Message(), "Cannot open file held.bmp");
    }
    // A failed load leaves the bitmap empty rather than half filled.
    EXPECT_EQ(bitmap.Width(), 0);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, HeldPictureTest,
    ::testing::Values(HolderCase{"Writer", GENERIC_WRITE, ShareAll, false},
                      HolderCase{"ReaderAndWriter", GENERIC_READ | GENERIC_WRITE, ShareAll, false},
                      HolderCase{"ReaderSharingNothing", GENERIC_READ, 0, false},
                      HolderCase{"Reader", GENERIC_READ, ShareAll, true},
                      HolderCase{"ReaderDenyingWriters", GENERIC_READ, FILE_SHARE_READ, true}),
    [](const ::testing::TestParamInfo<HolderCase>& p) { return std::string(p.param.Name); });

using BitmapFileTest = testsupport::TempDirTest;

TEST_F(BitmapFileTest, NobodyMayWriteToThePictureUntilEveryRowIsRead) {
  WritePicture("pic.bmp");
  TBitmap bitmap;
  bitmap.LoadFromFile("pic.bmp");
  // After loading, the file stays open: writers are shut out while readers are still let in.
  EXPECT_FALSE(OthersMayOpen("pic.bmp", GENERIC_WRITE));
  EXPECT_TRUE(OthersMayOpen("pic.bmp", GENERIC_READ));
  // Rows 250 to 300 are only part of the 700, so the handle must stay open.
  bitmap.Rows(250, 300);
  EXPECT_FALSE(OthersMayOpen("pic.bmp", GENERIC_WRITE)) << "rows are still unread";
  // Reading every row is what lets the bitmap close the file, after which a writer may open it.
  ExpectThePicture(bitmap);
  EXPECT_TRUE(OthersMayOpen("pic.bmp", GENERIC_WRITE)) << "every row read, the file is closed";
}

// A target may tidy up the picture while the splash still shows it.
TEST_F(BitmapFileTest, APictureBeingShownMayBeDeleted) {
  WritePicture("pic.bmp");
  TBitmap bitmap;
  bitmap.LoadFromFile("pic.bmp");
  // Deletion succeeds even though the bitmap still holds the file, and its pixels remain readable
  // afterwards.
  EXPECT_TRUE(DeleteFileA("pic.bmp")) << GetLastError();
  ExpectThePicture(bitmap);
  EXPECT_FALSE(std::filesystem::exists("pic.bmp")) << "gone once the picture closed it";
}

}  // namespace
