// Tests of the ceiling on a picture's decoded size, on bitmap files assembled byte by byte.
// Portable only.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "platform/bitmap.h"
#include "platform/sysutils.h"
#include "tests/support/bmp_writer.h"
#include "tests/support/temp_dir.h"

namespace platform {
namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr std::int64_t kCeiling = std::int64_t{1} << 25;  // pixels, 128 MiB decoded

// An RLE8 picture whose stream ends each of `lines` rows at once and then the picture: every
// pixel takes palette colour 0, and the stream is as small as the header check allows.
Bytes Rle8(std::int32_t width, std::int32_t height, std::size_t lines) {
  testsupport::BmpLayout l;
  l.width = width;
  l.height = height;
  l.bits = 8;
  l.compression = 1;
  l.beforePixels = {0x30, 0x20, 0x10, 0x00};
  l.colorsUsed = 1;
  for (std::size_t i = 0; i < lines; ++i) l.pixels.insert(l.pixels.end(), {0x00, 0x00});
  l.pixels.insert(l.pixels.end(), {0x00, 0x01});
  return testsupport::AssembleBmp(l);
}

// A 1-bit picture of zero bytes: a small file for its pixels, or `missing` bytes short.
Bytes OneBit(std::int32_t width, std::int32_t height, std::size_t missing = 0) {
  testsupport::BmpLayout l;
  l.width = width;
  l.height = height;
  l.bits = 1;
  l.beforePixels = {0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0};
  l.colorsUsed = 2;
  const std::size_t stride = (static_cast<std::size_t>(width) + 31) / 32 * 4;
  l.pixels.assign(stride * static_cast<std::size_t>(height) - missing, 0);
  return testsupport::AssembleBmp(l);
}

struct SizeCase {
  std::string name;
  Bytes bytes;
  std::string outcome;
};

void PrintTo(const SizeCase& c, std::ostream* os) { *os << c.name; }

class DecodedSizeTest : public testsupport::TempDirTest, public ::testing::WithParamInterface<SizeCase> {};

TEST_P(DecodedSizeTest, LoadsUpToTheCeilingAndNoFurther) {
  const std::string path = Dir() + "/pic.bmp";
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(GetParam().bytes.data()),
              static_cast<std::streamsize>(GetParam().bytes.size()));
  }
  std::string outcome = "loaded";
  try {
    TBitmap bitmap;
    bitmap.LoadFromFile(path);
    if (bitmap.Width() * static_cast<std::int64_t>(bitmap.Height()) > kCeiling) outcome = "loaded past the ceiling";
  } catch (const EReadError& e) {
    outcome = "EReadError: " + e.Message();
  } catch (const EInvalidGraphic& e) {
    outcome = "EInvalidGraphic: " + e.Message();
  }
  EXPECT_EQ(outcome, GetParam().outcome);
}

const std::string kInvalid = "EInvalidGraphic: Bitmap image is not valid";
const std::string kReadError = "EReadError: Stream read error";

INSTANTIATE_TEST_SUITE_P(
    Table, DecodedSizeTest,
    ::testing::Values(
        // 5 KB of stream may claim 16384 x 16384 by the stream's own measure; the ceiling says no.
        SizeCase{"Rle16384SquareInFiveKilobytes", Rle8(16384, 16384, 2500), kInvalid},
        SizeCase{"RleAtTheCeiling", Rle8(8192, 4096, 300), "loaded"},
        SizeCase{"RleOneScanLinePastTheCeiling", Rle8(8192, 4097, 300), kInvalid},
        SizeCase{"RleOnePixelPastTheCeiling", Rle8(static_cast<std::int32_t>(kCeiling / 4099 + 1), 4099, 300),
                 kInvalid},
        SizeCase{"UncompressedAtTheCeiling", OneBit(8192, 4096), "loaded"},
        SizeCase{"UncompressedPastTheCeiling", OneBit(8192, 4097), kInvalid},
        // The file's own length is checked first: a cut file stays a read error.
        SizeCase{"UncompressedPastTheCeilingAndCut", OneBit(8192, 4097, 1), kReadError}),
    [](const ::testing::TestParamInfo<SizeCase>& p) { return p.param.name; });

}  // namespace
}  // namespace platform
