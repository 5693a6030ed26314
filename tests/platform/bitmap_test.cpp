// Tests of platform::TBitmap's loaders on tiny bitmap files assembled byte by byte.
// Portable only.
#include "platform/bitmap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/sysutils.h"
#include "tests/support/bmp_writer.h"
#include "tests/support/fuzz_seeds.h"
#include "tests/support/temp_dir.h"

namespace platform {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes Join(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

Bytes Words(std::initializer_list<std::uint32_t> words) {
  Bytes b;
  for (std::uint32_t w : words) testsupport::PutLe(b, w, 4);
  return b;
}

// Palette entries as the file stores them (blue, green, red[, reserved]); entries past the given
// colours are zero.
Bytes Entries(std::initializer_list<std::uint32_t> rgb, std::size_t count, std::size_t size) {
  Bytes b(count * size, 0);
  std::size_t i = 0;
  for (std::uint32_t c : rgb) {
    b[i * size] = static_cast<std::uint8_t>(c);
    b[i * size + 1] = static_cast<std::uint8_t>(c >> 8);
    b[i * size + 2] = static_cast<std::uint8_t>(c >> 16);
    ++i;
  }
  return b;
}

Bytes Quads(std::initializer_list<std::uint32_t> rgb, std::size_t count) {
  return Entries(rgb, count, 4);
}

Bytes Triples(std::initializer_list<std::uint32_t> rgb, std::size_t count) {
  return Entries(rgb, count, 3);
}

using Layout = testsupport::BmpLayout;
using testsupport::AssembleBmp;

// 3 x 2 unless a case says otherwise.
Layout Plain(std::uint16_t bits, Bytes beforePixels, Bytes pixels) {
  Layout l;
  l.width = 3;
  l.height = 2;
  l.bits = bits;
  l.beforePixels = std::move(beforePixels);
  l.pixels = std::move(pixels);
  return l;
}

// 3 x 2, 24 bits: rows of 9 bytes and 3 of padding, the bottom row first.
Layout Rgb24() {
  return Plain(24, {}, {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0xEE, 0xEE, 0xEE,
                        0x10, 0x20, 0x30, 0x40, 0x50, 0x60, 0x70, 0x80, 0x90, 0xEE, 0xEE, 0xEE});
}

constexpr std::uint32_t C0 = 0x102030;  // palette colour 0, unlike black
constexpr std::uint32_t C1 = 0xFF8000;
constexpr std::uint32_t C2 = 0x00C0FF;
constexpr std::uint32_t C3 = 0x6040A0;
constexpr std::uint32_t C4 = 0x336699;
constexpr std::uint32_t C5 = 0xEEDDCC;

constexpr std::uint32_t O(std::uint32_t rgb) { return 0xFF000000 | rgb; }

Layout Rle8(std::int32_t width, std::int32_t height, Bytes stream) {
  Layout l = Plain(8, Quads({C0, C1, C2, C3}, 256), std::move(stream));
  l.compression = 1;
  l.width = width;
  l.height = height;
  return l;
}

Layout With(Layout l, const std::function<void(Layout&)>& change) {
  change(l);
  return l;
}

// 3 x 2, 16 bits, BI_BITFIELDS with the masks after a 40-byte header.
Layout BitFields16(std::initializer_list<std::uint32_t> masks, Bytes rows = Bytes(16)) {
  Layout l = Plain(16, Words(masks), std::move(rows));
  l.compression = 3;
  return l;
}

std::vector<std::string> Hex(const std::vector<std::uint32_t>& pixels) {
  std::vector<std::string> out;
  for (std::uint32_t p : pixels) {
    char text[11];
    std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(p));
    out.emplace_back(text);
  }
  return out;
}

// Each test gets a folder of its own, removed afterwards, and must leave no file open.
class BitmapTest : public testsupport::TempDirTest {
 protected:
  // Each call writes a file of its own: a picture keeps reading the file it was loaded from.
  std::string Write(const Bytes& bytes) {
    const std::string path = Dir() + "/pic" + std::to_string(written_++) + ".bmp";
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return path;
  }

 private:
  int written_ = 0;
};

struct Variant {
  std::string Name;
  Bytes File;
  int Width;
  int Height;
  std::vector<std::uint32_t> Pixels;  // top row first
};

void PrintTo(const Variant& v, std::ostream* os) { *os << v.Name; }

// Rows shared by several variants, the bottom row first.
const Bytes Rows4 = {0x12, 0x3F, 0xEE, 0xEE,   // 1 2 3, a junk nibble, padding
                      0x30, 0x2F, 0xEE, 0xEE};  // 3 0 2
const Bytes Rows32 = {0x01, 0x02, 0x03, 0x80, 0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0x40,
                       0x10, 0x20, 0x30, 0xFF, 0x40, 0x50, 0x60, 0x01, 0x70, 0x80, 0x90, 0x7F};
const std::vector<std::uint32_t> Rgb24Pixels = {O(0x302010), O(0x605040), O(0x908070),
                                                 O(0x030201), O(0x060504), O(0x090807)};
const std::vector<std::uint32_t> Argb32Pixels = {0xFF302010, 0x01605040, 0x7F908070,
                                                  0x80030201, 0x00000000, 0x40FFFFFF};

std::vector<Variant> Variants() {
  Bytes palette256 = Quads({C0, C1, C2}, 256);
  const Bytes high = Quads({0x123456}, 1);
  const Bytes last = Quads({0xABCDEF}, 1);
  std::copy(high.begin(), high.end(), palette256.begin() + 200 * 4);
  std::copy(last.begin(), last.end(), palette256.begin() + 255 * 4);
  const Bytes palette16 = Quads({C0, C1, C2, C3, C4, C5}, 16);

  return {
      // 10 x 2: a row spans two bytes; the unused low bits of the second are set.
      {"Palette1Bit",
       AssembleBmp(With(Plain(1, Quads({C0, C1}, 2), {0xB3, 0xBF, 0xEE, 0xEE, 0x4C, 0x7F, 0xEE, 0xEE}),
                     [](Layout& l) { l.width = 10; })),
       10, 2,
       {O(C0), O(C1), O(C0), O(C0), O(C1), O(C1), O(C0), O(C0), O(C0), O(C1),
        O(C1), O(C0), O(C1), O(C1), O(C0), O(C0), O(C1), O(C1), O(C1), O(C0)}},
      {"Palette4Bit", AssembleBmp(Plain(4, palette16, Rows4)), 3, 2,
       {O(C3), O(C0), O(C2), O(C1), O(C2), O(C3)}},
      {"Palette8Bit", AssembleBmp(Plain(8, palette256, {200, 1, 255, 0xEE, 0, 2, 200, 0xEE})), 3, 2,
       {O(C0), O(C2), O(0x123456), O(0x123456), O(C1), O(0xABCDEF)}},
      // Three colours; indices 3 and 255 lie beyond them.
      {"ShortPaletteBeyondIsBlack",
       AssembleBmp(With(Plain(8, Quads({C0, C1, C2}, 3), {2, 3, 255, 0xEE, 0, 1, 2, 0xEE}),
                     [](Layout& l) { l.colorsUsed = 3; })),
       3, 2, {O(C0), O(C1), O(C2), O(C2), O(0), O(0)}},
      // 5-bit 3 scales to 25 and 1 to 8 (v * 255 / 31 rounded, not bit copies); the top bit is unused.
      {"Rgb555",
       AssembleBmp(Plain(16, {}, {0x00, 0x7C, 0x01, 0x0E, 0x1F, 0x80, 0xEE, 0xEE,
                               0x00, 0x00, 0xFF, 0x7F, 0xE0, 0x03, 0xEE, 0xEE})),
       3, 2, {O(0), O(0xFFFFFF), O(0x00FF00), O(0xFF0000), O(0x198408), O(0x0000FF)}},
      // 6-bit green 5 scales to 20 and 32 to 130.
      {"BitFields565",
       AssembleBmp(BitFields16({0xF800, 0x07E0, 0x001F}, {0xA1, 0x18, 0x00, 0x04, 0xFF, 0xFF, 0xEE, 0xEE,
                                                      0x00, 0xF8, 0xE0, 0x07, 0x1F, 0x00, 0xEE, 0xEE})),
       3, 2, {O(0xFF0000), O(0x00FF00), O(0x0000FF), O(0x191408), O(0x008200), O(0xFFFFFF)}},
      {"Rgb24", AssembleBmp(Rgb24()), 3, 2, Rgb24Pixels},
      // 5 x 1: four pixels taken a word at a time, then one alone; 15 bytes and 1 of padding.
      {"Rgb24FiveWide",
       AssembleBmp(With(Plain(24, {}, {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x0B, 0x0C,
                                       0x0D, 0x0E, 0x0F, 0xEE}),
                        [](Layout& l) {
                          l.width = 5;
                          l.height = 1;
                        })),
       5, 1, {O(0x030201), O(0x060504), O(0x090807), O(0x0C0B0A), O(0x0F0E0D)}},
      {"Rgb32FourthByteUnused", AssembleBmp(Plain(32, {}, Rows32)), 3, 2,
       {O(0x302010), O(0x605040), O(0x908070), O(0x030201), O(0), O(0xFFFFFF)}},
      // Red in the first byte, blue in the third.
      {"BitFields32",
       AssembleBmp(With(Plain(32, Words({0x000000FF, 0x0000FF00, 0x00FF0000}), Rows32),
                     [](Layout& l) { l.compression = 3; })),
       3, 2, {O(0x102030), O(0x405060), O(0x708090), O(0x010203), O(0), O(0xFFFFFF)}},
      {"AlphaBitFields32",
       AssembleBmp(With(Plain(32, Words({0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000}), Rows32),
                     [](Layout& l) { l.compression = 6; })),
       3, 2, Argb32Pixels},
      // 4-4-4-4 with alpha on top: each 4-bit value v scales to v * 17.
      {"V4Argb4444",
       AssembleBmp(With(Plain(16, {}, {0x0F, 0xF0, 0x21, 0x84, 0x00, 0x00, 0xEE, 0xEE,
                                    0xFF, 0xFF, 0x50, 0x7A, 0x34, 0x12, 0xEE, 0xEE}),
                     [](Layout& l) {
                       l.headerSize = 108;
                       l.compression = 3;
                       l.headerMasks = Words({0x0F00, 0x00F0, 0x000F, 0xF000});
                     })),
       3, 2, {0xFFFFFFFF, 0x77AA5500, 0x11223344, 0xFF0000FF, 0x88442211, 0x00000000}},
      {"V5Argb32",
       AssembleBmp(With(Plain(32, {}, Rows32),
                     [](Layout& l) {
                       l.headerSize = 124;
                       l.compression = 3;
                       l.headerMasks = Words({0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000});
                     })),
       3, 2, Argb32Pixels},
      {"TopDown24", AssembleBmp(With(Rgb24(), [](Layout& l) { l.height = -2; })), 3, 2,
       {O(0x030201), O(0x060504), O(0x090807), O(0x302010), O(0x605040), O(0x908070)}},
      {"CoreHeader4Bit",
       AssembleBmp(With(Plain(4, Triples({C0, C1, C2, C3}, 16), Rows4),
                     [](Layout& l) { l.headerSize = 12; })),
       3, 2, {O(C3), O(C0), O(C2), O(C1), O(C2), O(C3)}},
      // Run, delta, run, end of line, absolute run of 3 and its pad byte, end of line, end.
      {"Rle8",
       AssembleBmp(Rle8(4, 3, {0x02, 0x01, 0x00, 0x02, 0x01, 0x01, 0x01, 0x03, 0x00, 0x00,
                            0x00, 0x03, 0x02, 0x03, 0x02, 0x00, 0x00, 0x00, 0x00, 0x01})),
       4, 3,
       {O(C2), O(C3), O(C2), O(C0),
        O(C0), O(C0), O(C0), O(C3),
        O(C1), O(C1), O(C0), O(C0)}},
      // Absolute run of 5 nibbles in 3 bytes and a pad byte, end of line, delta, run, end.
      {"Rle4",
       AssembleBmp(With(Plain(4, palette16, {0x00, 0x05, 0x12, 0x31, 0x20, 0x00, 0x00, 0x00,
                                          0x00, 0x02, 0x02, 0x00, 0x03, 0x45, 0x00, 0x01}),
                     [](Layout& l) {
                       l.compression = 2;
                       l.width = 5;
                     })),
       5, 2, {O(C0), O(C0), O(C4), O(C5), O(C4), O(C1), O(C2), O(C3), O(C1), O(C2)}},
      // A run of 5 in the top row of 3 must not spill into the row below it.
      {"Rle8RunClippedAtRowEnd",
       AssembleBmp(Rle8(3, 2, {0x01, 0x02, 0x00, 0x00, 0x05, 0x01, 0x00, 0x01})), 3, 2,
       {O(C1), O(C1), O(C1), O(C2), O(C0), O(C0)}},
      // Past the top row's last pixel nothing can change the picture: what follows is never
      // read, neither a run above the top row nor a missing end of bitmap.
      {"Rle8EndsAtTheLastPixel",
       AssembleBmp(Rle8(3, 2, {0x00, 0x00, 0x02, 0x03, 0x01, 0x01, 0x00, 0x00, 0x09, 0x02})), 3, 2,
       {O(C3), O(C3), O(C1), O(C0), O(C0), O(C0)}},
      {"Rle4EndsInAnAbsoluteRun",
       AssembleBmp(With(Plain(4, palette16, {0x00, 0x03, 0x12}),
                     [](Layout& l) {
                       l.compression = 2;
                       l.width = 2;
                       l.height = 1;
                     })),
       2, 1, {O(C1), O(C2)}},
      // An optional palette and four more bytes lie between the header and the pixels.
      {"OffBitsSkipsAGap",
       AssembleBmp(With(Rgb24(),
                     [](Layout& l) {
                       l.colorsUsed = 2;
                       l.beforePixels = Join({Quads({C1, C2}, 2), {0xDE, 0xAD, 0xBE, 0xEF}});
                     })),
       3, 2, Rgb24Pixels},
      {"OffBitsZeroMeansAfterPalette",
       AssembleBmp(With(Plain(8, Quads({C0, C1}, 2), {1, 0, 1, 0xEE, 0, 0, 1, 0xEE}),
                     [](Layout& l) {
                       l.colorsUsed = 2;
                       l.offBits = 0;
                     })),
       3, 2, {O(C0), O(C0), O(C1), O(C1), O(C0), O(C1)}},
  };
}

class BitmapVariantTest : public BitmapTest, public ::testing::WithParamInterface<Variant> {};

TEST_P(BitmapVariantTest, DecodesEveryPixel) {
  const Variant& c = GetParam();
  testsupport::SaveFuzzSeed("bitmap", c.Name, c.File);
  TBitmap bitmap;
  bitmap.LoadFromFile(Write(c.File));
  ASSERT_EQ(bitmap.Width(), c.Width);
  ASSERT_EQ(bitmap.Height(), c.Height);
  EXPECT_EQ(Hex(bitmap.Pixels()), Hex(c.Pixels));
}

// Painting asks for rows in whatever order the screen needs them, a strip at a time.
TEST_P(BitmapVariantTest, DecodesRowsInAnyOrder) {
  const Variant& c = GetParam();
  TBitmap bitmap;
  bitmap.LoadFromFile(Write(c.File));
  const TBitmap copy = bitmap;  // taken before any row was read: both see the same rows
  for (int y = c.Height - 1; y >= 0; --y) {
    const TBitmap& from = y % 2 == 0 ? bitmap : copy;
    const std::uint32_t* row = from.Rows(y, 1);
    const auto first = c.Pixels.begin() + static_cast<std::ptrdiff_t>(y) * c.Width;
    EXPECT_EQ(Hex({row, row + c.Width}), Hex({first, first + c.Width})) << "row " << y;
  }
}

INSTANTIATE_TEST_SUITE_P(All, BitmapVariantTest, ::testing::ValuesIn(Variants()),
                         [](const ::testing::TestParamInfo<Variant>& info) { return info.param.Name; });

// What a load did, as one comparable line.
std::string Outcome(const std::function<void()>& load) {
  try {
    load();
    return "loaded";
  } catch (const EFOpenError& e) {
    return "EFOpenError: " + e.Message();
  } catch (const EReadError& e) {
    return "EReadError: " + e.Message();
  } catch (const EInvalidGraphic& e) {
    return "EInvalidGraphic: " + e.Message();
  } catch (const Exception& e) {
    return "Exception: " + e.Message();
  }
}

const std::string ReadError = "EReadError: Stream read error";
const std::string InvalidBitmap = "EInvalidGraphic: Bitmap image is not valid";

enum class Source { Bytes, Missing, EmptyName, Directory };

struct BadFile {
  std::string Name;
  Source From;
  Bytes Contents;
  std::string Expected;  // for open errors, filled in with the path
};

void PrintTo(const BadFile& b, std::ostream* os) { *os << b.Name; }

Bytes Cut(Bytes bytes, std::size_t size) {
  bytes.resize(size);
  return bytes;
}

std::vector<BadFile> BadFiles() {
  const Bytes good = AssembleBmp(Rgb24());
  const auto rgb24 = [](const std::function<void(Layout&)>& change) {
    return AssembleBmp(With(Rgb24(), change));
  };
  Bytes notBm = good;
  notBm[1] = 'A';
  Bytes fourteenNotBm = Cut(good, 14);
  fourteenNotBm[0] = 'X';
  const auto past = static_cast<std::uint32_t>(good.size() + 1);
  // 100 bytes in all: the 54 of the headers and 46 of pixels.
  const auto hundredBytes = [](std::int32_t side) {
    return [side](Layout& l) {
      l.width = side;
      l.height = side;
      l.pixels.resize(100 - 54);
    };
  };

  return {
      {"Missing", Source::Missing, {}, ""},
      {"EmptyName", Source::EmptyName, {}, ""},
      {"Directory", Source::Directory, {}, ""},
      {"ZeroBytesIsEmptyPicture", Source::Bytes, {}, "loaded"},
      {"OneByte", Source::Bytes, {'B'}, ReadError},
      {"ThirteenBytes", Source::Bytes, Cut(good, 13), ReadError},
      {"FourteenBytesWithoutBM", Source::Bytes, fourteenNotBm, InvalidBitmap},
      {"NoBM", Source::Bytes, notBm, InvalidBitmap},
      {"FileHeaderOnly", Source::Bytes, Cut(good, 14), ReadError},
      {"CutInfoHeader", Source::Bytes, Cut(good, 14 + 30), ReadError},
      {"CutBitFields", Source::Bytes, Cut(AssembleBmp(BitFields16({0xF800, 0x07E0, 0x001F})), 14 + 40 + 10),
       ReadError},
      {"CutPalette", Source::Bytes, Cut(AssembleBmp(Plain(8, Quads({C0}, 256), {})), 14 + 40 + 100),
       ReadError},
      {"CutPixelData", Source::Bytes, Cut(good, good.size() - 1), ReadError},
      {"OffBitsBeyondFile", Source::Bytes, rgb24([&](Layout& l) { l.offBits = past; }), ReadError},
      {"UnknownCompression", Source::Bytes, rgb24([](Layout& l) { l.compression = 9; }), InvalidBitmap},
      {"Rle8WithFourBits", Source::Bytes,
       rgb24([](Layout& l) {
         l.bits = 4;
         l.compression = 1;
       }),
       InvalidBitmap},
      {"BitFieldsWith24Bits", Source::Bytes,
       rgb24([](Layout& l) {
         l.compression = 3;
         l.beforePixels = Words({0xFF0000, 0xFF00, 0xFF});
       }),
       InvalidBitmap},
      {"BitCount7", Source::Bytes, rgb24([](Layout& l) { l.bits = 7; }), InvalidBitmap},
      {"HeaderSize50", Source::Bytes, rgb24([](Layout& l) { l.headerSize = 50; }), InvalidBitmap},
      {"WidthZero", Source::Bytes, rgb24([](Layout& l) { l.width = 0; }), InvalidBitmap},
      {"HeightZero", Source::Bytes, rgb24([](Layout& l) { l.height = 0; }), InvalidBitmap},
      {"NegativeWidth", Source::Bytes, rgb24([](Layout& l) { l.width = -3; }), InvalidBitmap},
      {"Huge100000SquareIn100Bytes", Source::Bytes, rgb24(hundredBytes(100000)), InvalidBitmap},
      {"LargeUncompressedIn100Bytes", Source::Bytes, rgb24(hundredBytes(16000)), ReadError},
      {"ZeroBitField", Source::Bytes, AssembleBmp(BitFields16({0xF800, 0, 0x001F})), InvalidBitmap},
      {"OverlappingBitFields", Source::Bytes, AssembleBmp(BitFields16({0xF800, 0x0FE0, 0x001F})), InvalidBitmap},
      {"SplitBitField", Source::Bytes, AssembleBmp(BitFields16({0xF400, 0x03E0, 0x001F})), InvalidBitmap},
      {"BitFieldOutsideThePixel", Source::Bytes, AssembleBmp(BitFields16({0x1F0000, 0x03E0, 0x001F})),
       InvalidBitmap},
      {"PaletteCount257", Source::Bytes,
       AssembleBmp(With(Plain(8, Quads({}, 257), Bytes(8)), [](Layout& l) { l.colorsUsed = 257; })), InvalidBitmap},
      {"RleTopDown", Source::Bytes, AssembleBmp(Rle8(3, -1, {0x03, 0x01, 0x00, 0x01})), InvalidBitmap},
      {"RleEndsBeforeTheLastPixel", Source::Bytes, AssembleBmp(Rle8(3, 1, {0x02, 0x01})), ReadError},
      {"RleEndsInADelta", Source::Bytes, AssembleBmp(Rle8(3, 1, {0x00, 0x02, 0x01})), ReadError},
      {"RleClaimsHugePicture", Source::Bytes, AssembleBmp(Rle8(8192, 8192, {0x00, 0x01})), InvalidBitmap},
  };
}

class BitmapBadFileTest : public BitmapTest, public ::testing::WithParamInterface<BadFile> {};

TEST_P(BitmapBadFileTest, FailsWithItsExactError) {
  const BadFile& c = GetParam();
  std::string path;
  std::string expected = c.Expected;
  switch (c.From) {
    case Source::Bytes:
      testsupport::SaveFuzzSeed("bitmap", c.Name, c.Contents);
      path = Write(c.Contents);
      break;
    case Source::Missing:
      path = Dir() + "/missing.bmp";
      break;
    case Source::EmptyName:
      break;
    case Source::Directory:
      path = Dir();
      break;
  }
  if (c.From != Source::Bytes) expected = "EFOpenError: Cannot open file " + path;

  TBitmap bitmap;
  EXPECT_EQ(Outcome([&] { bitmap.LoadFromFile(path); }), expected);
  EXPECT_EQ(bitmap.Width(), 0);
  EXPECT_EQ(bitmap.Height(), 0);
  EXPECT_TRUE(bitmap.Pixels().empty());
}

INSTANTIATE_TEST_SUITE_P(All, BitmapBadFileTest, ::testing::ValuesIn(BadFiles()),
                         [](const ::testing::TestParamInfo<BadFile>& info) { return info.param.Name; });

TEST_F(BitmapTest, FailedLoadKeepsThePreviousPicture) {
  TBitmap bitmap;
  bitmap.LoadFromFile(Write(AssembleBmp(Rgb24())));
  const std::vector<std::uint32_t> before = bitmap.Pixels();
  // The last one fails halfway through decoding, after its pixels were allocated and written.
  const Bytes cutShort = AssembleBmp(Rle8(4, 1, {0x02, 0x01, 0x01, 0x02}));
  const std::vector<std::function<void()>> failures = {
      [&] { bitmap.LoadFromFile(Dir() + "/missing.bmp"); },
      [&] { bitmap.LoadFromFile(Write(Cut(AssembleBmp(Rgb24()), 60))); },
      [&] { bitmap.LoadFromFile(Write(AssembleBmp(Plain(24, {}, {})))); },
      [&] { bitmap.LoadFromFile(Write(cutShort)); },
  };
  for (std::size_t i = 0; i < failures.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_NE(Outcome(failures[i]), "loaded");
    EXPECT_EQ(bitmap.Width(), 3);
    EXPECT_EQ(bitmap.Height(), 2);
    EXPECT_EQ(Hex(bitmap.Pixels()), Hex(before));
  }
  bitmap.LoadFromFile(Write({}));
  EXPECT_EQ(bitmap.Width(), 0);
  EXPECT_EQ(bitmap.Height(), 0);
  EXPECT_TRUE(bitmap.Pixels().empty());
}

// The large pictures' pixel at x, y: no two neighbours alike, across rows and batches.
std::uint32_t LargeColour(int x, int y) { return static_cast<std::uint32_t>((x * 7 + y * 13) & 0xFFFFFF); }

// Whether `rows`, `count` rows of `width` pixels from row `top`, are the large picture's, opaque.
::testing::AssertionResult AreLargePictureRows(const std::uint32_t* rows, int width, int top, int count) {
  for (int y = 0; y < count; ++y)
    for (int x = 0; x < width; ++x)
      if (rows[static_cast<std::size_t>(y) * width + x] != (0xFF000000 | LargeColour(x, top + y)))
        return ::testing::AssertionFailure() << "pixel " << x << "," << top + y;
  return ::testing::AssertionSuccess();
}

// Big enough that the file is read in several batches of rows, which the small fixtures never are.
TEST_F(BitmapTest, ALargeFileIsReadRowsAtATimeAndACutOneFailsAsAReadError) {
  constexpr int Width = 301, Height = 700;  // 904-byte rows, padding included
  const Bytes file = testsupport::Bitmap24(Width, Height, LargeColour);
  TBitmap bitmap;
  bitmap.LoadFromFile(Write(file));
  ASSERT_EQ(bitmap.Width(), Width);
  ASSERT_EQ(bitmap.Height(), Height);
  for (int y = 0; y < Height; ++y)
    for (int x = 0; x < Width; ++x)
      ASSERT_EQ(bitmap.Pixel(x, y), 0xFF000000 | LargeColour(x, y)) << x << "," << y;

  const Bytes cut(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(file.size() - 1000));
  EXPECT_EQ(Outcome([&] { bitmap.LoadFromFile(Write(cut)); }), "EReadError: Stream read error");
  EXPECT_EQ(bitmap.Width(), Width) << "the failed load left the picture as it was";
}

// A large uncompressed picture stays in its file until its rows are asked for, and the file is
// closed once they all have been.
TEST_F(BitmapTest, RowsAreReadWhenFirstAskedForAndTheFileClosedOnceAllAre) {
  constexpr int Width = 301, Height = 700;
  const long before = testsupport::OpenFileCount();
  TBitmap bitmap;
  bitmap.LoadFromFile(Write(testsupport::Bitmap24(Width, Height, LargeColour)));
  EXPECT_EQ(testsupport::OpenFileCount(), before + 1);
  // A strip across the batch boundaries in the middle, then everything, as one request.
  const std::uint32_t* strip = bitmap.Rows(250, 300);
  EXPECT_EQ(strip[0], 0xFF000000 | LargeColour(0, 250));
  EXPECT_EQ(strip[299 * Width + Width - 1], 0xFF000000 | LargeColour(Width - 1, 549));
  EXPECT_EQ(testsupport::OpenFileCount(), before + 1) << "rows are still unread";
  const std::vector<std::uint32_t> all = bitmap.Pixels();
  EXPECT_EQ(testsupport::OpenFileCount(), before) << "every row read, the file is closed";
  EXPECT_TRUE(AreLargePictureRows(all.data(), Width, 0, Height));
}

// A first frame only looks at the rows: they stay unread, the file open, until they are asked for
// to stay; rows already kept are looked at where they are.
TEST_F(BitmapTest, RowsLookedAtOnceStayUnreadUntilAskedForToStay) {
  constexpr int Width = 301, Height = 700;
  const long before = testsupport::OpenFileCount();
  TBitmap bitmap;
  bitmap.LoadFromFile(Write(testsupport::Bitmap24(Width, Height, LargeColour)));
  // In strips across the batch boundaries, as a first frame sends them.
  for (int top = 0; top < Height; top += 217) {
    const int count = std::min(217, Height - top);
    ASSERT_TRUE(AreLargePictureRows(bitmap.RowsOnce(top, count), Width, top, count));
  }
  EXPECT_EQ(testsupport::OpenFileCount(), before + 1) << "every row only looked at, none kept";

  const std::uint32_t* kept = bitmap.Rows(100, 50);
  EXPECT_EQ(bitmap.RowsOnce(110, 20), kept + 10 * Width) << "kept rows are looked at where they are";
  EXPECT_EQ(bitmap.RowsOnce(140, 20), bitmap.Rows(140, 20)) << "so are rows partly kept, once kept whole";
  EXPECT_EQ(bitmap.RowsOnce(140, 20)[0], 0xFF000000 | LargeColour(0, 140));

  const std::vector<std::uint32_t> all = bitmap.Pixels();
  EXPECT_EQ(testsupport::OpenFileCount(), before) << "every row kept, the file is closed";
  EXPECT_TRUE(AreLargePictureRows(all.data(), Width, 0, Height));
}

// A look of more than a MiB of rows keeps them at once: a look's own buffer stays the size of a
// strip, whatever a caller asks.
TEST_F(BitmapTest, ALookAtMoreThanAMebibyteOfRowsKeepsThem) {
  constexpr int Width = 1024, Height = 300;
  const long before = testsupport::OpenFileCount();
  TBitmap bitmap;
  bitmap.LoadFromFile(Write(testsupport::Bitmap24(Width, Height, LargeColour)));
  const std::uint32_t* looked = bitmap.RowsOnce(0, Height);
  EXPECT_EQ(testsupport::OpenFileCount(), before) << "every row kept, the file is closed";
  EXPECT_EQ(looked, bitmap.Rows(0, Height)) << "where Rows gives them";
  EXPECT_EQ(looked[static_cast<std::size_t>(Height) * Width - 1], 0xFF000000 | LargeColour(Width - 1, Height - 1));
}

TEST_F(BitmapTest, ACopyKeepsItsPictureWhenTheOriginalLoadsAnother) {
  TBitmap original;
  original.LoadFromFile(Write(AssembleBmp(Rgb24())));
  const TBitmap copy = original;
  const std::vector<std::uint32_t> picture = copy.Pixels();
  original.LoadFromFile(Write({}));
  EXPECT_EQ(copy.Width(), 3);
  EXPECT_EQ(copy.Height(), 2);
  EXPECT_EQ(Hex(copy.Pixels()), Hex(picture));
  EXPECT_EQ(original.Width(), 0);
}

}  // namespace
}  // namespace platform
