// Test support, portable only. Builds Windows bitmap files byte by byte: any header variant from
// a BmpLayout, and whole 24-bit pictures from a colour per pixel.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace testsupport {

inline void PutLe(std::vector<std::uint8_t>& out, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// Everything a file's headers say, and the bytes around them exactly as the file holds them.
struct BmpLayout {
  std::uint32_t headerSize = 40;  // 12 writes the core header, anything else the info header
  std::int32_t width = 0;
  std::int32_t height = 0;  // negative for top-down rows
  std::uint16_t bits = 24;
  std::uint32_t compression = 0;
  std::uint32_t colorsUsed = 0;
  std::vector<std::uint8_t> headerMasks;  // the masks inside a V4 or V5 header
  // What follows the info header: the masks of a 40-byte header, the palette, gaps.
  std::vector<std::uint8_t> beforePixels;
  std::vector<std::uint8_t> pixels;      // rows as stored, padding included, or the RLE stream
  std::optional<std::uint32_t> offBits;  // by default where `pixels` starts
};

// The file: both headers as the layout says (the image size is that of `pixels`, 72 dpi), then
// what comes before the pixels and the pixels.
inline std::vector<std::uint8_t> AssembleBmp(const BmpLayout& l) {
  std::vector<std::uint8_t> info;
  PutLe(info, l.headerSize, 4);
  if (l.headerSize == 12) {
    PutLe(info, static_cast<std::uint32_t>(l.width), 2);
    PutLe(info, static_cast<std::uint32_t>(l.height), 2);
    PutLe(info, 1, 2);
    PutLe(info, l.bits, 2);
  } else {
    PutLe(info, static_cast<std::uint32_t>(l.width), 4);
    PutLe(info, static_cast<std::uint32_t>(l.height), 4);
    PutLe(info, 1, 2);
    PutLe(info, l.bits, 2);
    PutLe(info, l.compression, 4);
    PutLe(info, static_cast<std::uint32_t>(l.pixels.size()), 4);
    PutLe(info, 2835, 4);
    PutLe(info, 2835, 4);
    PutLe(info, l.colorsUsed, 4);
    PutLe(info, 0, 4);
    info.insert(info.end(), l.headerMasks.begin(), l.headerMasks.end());
    info.resize(l.headerSize, 0);
  }
  const auto start = static_cast<std::uint32_t>(14 + info.size() + l.beforePixels.size());
  std::vector<std::uint8_t> file{'B', 'M'};
  file.reserve(start + l.pixels.size());
  PutLe(file, start + static_cast<std::uint32_t>(l.pixels.size()), 4);
  PutLe(file, 0, 4);
  PutLe(file, l.offBits.value_or(start), 4);
  file.insert(file.end(), info.begin(), info.end());
  file.insert(file.end(), l.beforePixels.begin(), l.beforePixels.end());
  file.insert(file.end(), l.pixels.begin(), l.pixels.end());
  return file;
}

// A bottom-up 24-bit bitmap with a 40-byte header; colour(x, y) gives 0xRRGGBB, y from the top.
inline std::vector<std::uint8_t> Bitmap24(int width, int height,
                                          const std::function<std::uint32_t(int, int)>& colour) {
  const std::uint32_t rowBytes = (static_cast<std::uint32_t>(width) * 3 + 3) & ~3u;
  BmpLayout layout;
  layout.width = width;
  layout.height = height;
  layout.pixels.reserve(static_cast<std::size_t>(rowBytes) * static_cast<std::uint32_t>(height));
  for (int y = height - 1; y >= 0; --y) {
    std::uint32_t written = 0;
    for (int x = 0; x < width; ++x, written += 3) PutLe(layout.pixels, colour(x, y), 3);
    for (; written < rowBytes; ++written) layout.pixels.push_back(0);
  }
  return AssembleBmp(layout);
}

// A pattern in which neighbouring pixels differ, with a light band at the bottom so that black
// text over it is easy to tell from the picture.
inline std::uint32_t TestPattern(int x, int y, int height) {
  if (y >= height - 24) return 0xE0E0C0 + static_cast<std::uint32_t>((x * 7 + y) % 32);
  return (static_cast<std::uint32_t>(x * 5 % 256) << 16) | (static_cast<std::uint32_t>(y * 3 % 256) << 8) |
         static_cast<std::uint32_t>((x + y) % 256);
}

}  // namespace testsupport
