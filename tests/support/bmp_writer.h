// Test support, portable only. Builds 24-bit Windows bitmaps byte by byte.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace testsupport {

inline void PutLe(std::vector<std::uint8_t>& out, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// A bottom-up 24-bit bitmap with a 40-byte header; colour(x, y) gives 0xRRGGBB, y from the top.
inline std::vector<std::uint8_t> Bitmap24(int width, int height,
                                          const std::function<std::uint32_t(int, int)>& colour) {
  const std::uint32_t rowBytes = (static_cast<std::uint32_t>(width) * 3 + 3) & ~3u;
  const std::uint32_t imageBytes = rowBytes * static_cast<std::uint32_t>(height);
  std::vector<std::uint8_t> out;
  out.reserve(54 + imageBytes);
  out.push_back('B');
  out.push_back('M');
  PutLe(out, 54 + imageBytes, 4);
  PutLe(out, 0, 4);
  PutLe(out, 54, 4);
  PutLe(out, 40, 4);
  PutLe(out, static_cast<std::uint32_t>(width), 4);
  PutLe(out, static_cast<std::uint32_t>(height), 4);
  PutLe(out, 1, 2);
  PutLe(out, 24, 2);
  PutLe(out, 0, 4);
  PutLe(out, imageBytes, 4);
  PutLe(out, 2835, 4);
  PutLe(out, 2835, 4);
  PutLe(out, 0, 4);
  PutLe(out, 0, 4);
  for (int y = height - 1; y >= 0; --y) {
    std::uint32_t written = 0;
    for (int x = 0; x < width; ++x, written += 3) {
      const std::uint32_t c = colour(x, y);
      out.push_back(static_cast<std::uint8_t>(c));
      out.push_back(static_cast<std::uint8_t>(c >> 8));
      out.push_back(static_cast<std::uint8_t>(c >> 16));
    }
    for (; written < rowBytes; ++written) out.push_back(0);
  }
  return out;
}

// A pattern in which neighbouring pixels differ, with a light band at the bottom so that black
// text over it is easy to tell from the picture.
inline std::uint32_t TestPattern(int x, int y, int height) {
  if (y >= height - 24) return 0xE0E0C0 + static_cast<std::uint32_t>((x * 7 + y) % 32);
  return (static_cast<std::uint32_t>(x * 5 % 256) << 16) | (static_cast<std::uint32_t>(y * 3 % 256) << 8) |
         static_cast<std::uint32_t>((x + y) % 256);
}

}  // namespace testsupport
