// Linux only: a picture whose file another process shortens while it is shown. Nothing keeps a
// writer away from an open file here; Windows lets nobody write to it meanwhile (bitmap_win32_test).
#include "platform/bitmap.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/bmp_writer.h"
#include "tests/support/temp_dir.h"

namespace {

using BitmapFileTest = testsupport::TempDirTest;

constexpr int Width = 40, Height = 30;

std::uint32_t Colour(int x, int y) { return static_cast<std::uint32_t>(0x102030 + x + 64 * y); }

// "pic.bmp", Width x Height, 24-bit and bottom-up, as a bitmap holds it once loaded: its rows
// still in the file.
platform::TBitmap LoadedPicture() {
  const std::vector<std::uint8_t> bytes = testsupport::Bitmap24(Width, Height, Colour);
  std::ofstream("pic.bmp", std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  platform::TBitmap bitmap;
  bitmap.LoadFromFile("pic.bmp");
  return bitmap;
}

// Leaves the bottom 10 rows in the file: a bottom-up file stores them first.
void ShrinkPicture() { std::filesystem::resize_file("pic.bmp", 54 + 120 * 10); }

// Whoever shortens the picture file while it is shown gets black rows, never a crash or
// whatever the memory held.
TEST_F(BitmapFileTest, RowsStillUnreadWhenTheFileShrinksAreOpaqueBlack) {
  const platform::TBitmap bitmap = LoadedPicture();
  const std::uint32_t* top = bitmap.Rows(0, 5);
  const std::vector<std::uint32_t> topRows(top, top + 5 * Width);
  ShrinkPicture();
  const std::vector<std::uint32_t> all = bitmap.Pixels();
  for (int y = 0; y < Height; ++y) {
    for (int x = 0; x < Width; ++x) {
      const std::uint32_t expected = y < 5 ? topRows[static_cast<std::size_t>(y) * Width + x] : 0xFF000000;
      ASSERT_EQ(all[static_cast<std::size_t>(y) * Width + x], expected) << x << "," << y;
    }
  }
  EXPECT_EQ(topRows[0], 0xFF000000 | Colour(0, 0));
}

// Rows a first frame only looked at are not kept: drawn again after the file shrank, they are
// black like any other row the file no longer gives.
TEST_F(BitmapFileTest, RowsOnlyLookedAtAreBlackWhenDrawnAgainAfterTheFileShrinks) {
  const platform::TBitmap bitmap = LoadedPicture();
  const std::uint32_t* looked = bitmap.RowsOnce(0, Height);
  EXPECT_EQ(looked[0], 0xFF000000 | Colour(0, 0));
  EXPECT_EQ(looked[Height * Width - 1], 0xFF000000 | Colour(Width - 1, Height - 1));
  ShrinkPicture();
  const std::vector<std::uint32_t> all = bitmap.Pixels();
  EXPECT_EQ(all, std::vector<std::uint32_t>(static_cast<std::size_t>(Width) * Height, 0xFF000000));
}

}  // namespace
