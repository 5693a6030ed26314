// Tests of the smooth resampling that enlarges a picture for a scaled display, or reduces one
// drawn for a larger scale.
#include "platform/bitmap_stretch.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "platform/bitmap.h"
#include "tests/support/bmp_writer.h"
#include "tests/support/temp_dir.h"

namespace platform {
namespace {

using Pixels = std::vector<std::uint32_t>;

Pixels Stretch(const Pixels& source, int sourceWidth, int sourceHeight, int width, int height) {
  BitmapStretch stretch(sourceWidth, sourceHeight, width, height);
  Pixels out(static_cast<std::size_t>(width) * height);
  stretch.MakeRows(0, height, [&](int row) { return source.data() + static_cast<std::size_t>(row) * sourceWidth; },
                   out.data());
  return out;
}

std::uint32_t Grey(int v) { return 0xFF000000u | static_cast<std::uint32_t>(v) * 0x010101u; }

struct LineCase {
  const char* name;
  std::vector<int> source, expected;  // grey levels of one row
};

void PrintTo(const LineCase& c, std::ostream* out) { *out << c.name; }

class StretchLineTest : public ::testing::TestWithParam<LineCase> {};

// Across and down alike: a row, and the same values as a column.
TEST_P(StretchLineTest, BlendsNeighboursByDistance) {
  const LineCase& c = GetParam();
  Pixels source, expected;
  for (int v : c.source) source.push_back(Grey(v));
  for (int v : c.expected) expected.push_back(Grey(v));
  const int from = static_cast<int>(source.size()), to = static_cast<int>(expected.size());
  EXPECT_EQ(Stretch(source, from, 1, to, 1), expected) << "across";
  EXPECT_EQ(Stretch(source, 1, from, 1, to), expected) << "down";
}

INSTANTIATE_TEST_SUITE_P(
    All, StretchLineTest,
    ::testing::Values(LineCase{"TheSameSizeIsACopy", {0, 17, 255}, {0, 17, 255}},
                      // Output pixel centres at 0.25, 0.75, 1.25 and 1.75 source pixels.
                      LineCase{"TwiceTheSizeIsBilinear", {0, 255}, {0, 64, 191, 255}},
                      // Reducing, each output pixel weighs the source pixels under it and its
                      // neighbours', not only the nearest two.
                      LineCase{"HalfTheSizeWeighsEverySourcePixel", {0, 0, 255, 255}, {36, 219}},
                      LineCase{"OnePixelFillsTheRow", {90}, {90, 90, 90}}),
    [](const ::testing::TestParamInfo<LineCase>& info) { return std::string(info.param.name); });

// Four flat blocks of 6 x 4 pixels, enlarged and reduced: away from the edges between them, every
// block keeps its exact colour, channels and alpha alike.
TEST(StretchTest, FlatBlocksKeepTheirColour) {
  const std::uint32_t block[2][2] = {{0xFFFF0000, 0xFF00FF00}, {0x800000FF, 0xFF808080}};
  Pixels source(12 * 8);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 12; ++x) source[static_cast<std::size_t>(y) * 12 + x] = block[y / 4][x / 6];
  for (const auto& [width, height] : {std::pair{30, 20}, std::pair{15, 10}, std::pair{120, 80}, std::pair{8, 6}}) {
    const Pixels out = Stretch(source, 12, 8, width, height);
    for (int by = 0; by < 2; ++by)
      for (int bx = 0; bx < 2; ++bx) {
        const int x = (2 * bx + 1) * width / 4, y = (2 * by + 1) * height / 4;
        EXPECT_EQ(out[static_cast<std::size_t>(y) * width + x], block[by][bx])
            << width << " x " << height << ", block " << bx << "," << by;
      }
  }
}

class StretchedBitmapTest : public testsupport::TempDirTest {};

// A stretched picture's rows are made as they are asked for, from a picture whose own rows are
// still in its file; asked for in any order, they come out the same.
TEST_F(StretchedBitmapTest, RowsAreMadeInAnyOrderFromAPictureStillInItsFile) {
  constexpr int Width = 301, Height = 200;
  const auto colour = [](int x, int y) { return static_cast<std::uint32_t>((x * 7 + y * 13) & 0xFFFFFF); };
  const auto bytes = testsupport::Bitmap24(Width, Height, colour);
  const std::string path = Dir() + "/picture.bmp";
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                              static_cast<std::streamsize>(bytes.size()));
  TBitmap picture;
  picture.LoadFromFile(path);
  Pixels decoded = picture.Pixels();
  const Pixels whole = Stretch(decoded, Width, Height, 2 * Width + 1, 3 * Height / 2);

  TBitmap fresh;
  fresh.LoadFromFile(path);
  const TBitmap stretched = fresh.Stretched(2 * Width + 1, 3 * Height / 2);
  ASSERT_EQ(stretched.Width(), 2 * Width + 1);
  ASSERT_EQ(stretched.Height(), 3 * Height / 2);
  const std::uint32_t* bottom = stretched.Rows(250, 50);
  EXPECT_EQ(Pixels(bottom, bottom + 50 * stretched.Width()),
            Pixels(whole.begin() + 250 * stretched.Width(), whole.begin() + 300 * stretched.Width()));
  EXPECT_EQ(stretched.Pixels(), whole);
  EXPECT_EQ(fresh.Pixels(), decoded) << "the picture itself is untouched";
}

}  // namespace
}  // namespace platform
