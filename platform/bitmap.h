// Portable only. TBitmap: a picture in memory, filled from a Windows bitmap file.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform {

struct DecodedBitmap;

class TBitmap {
 public:
  // Replaces the picture with the file's. Throws EFOpenError ("Cannot open file <name>"),
  // EReadError ("Stream read error") or EInvalidGraphic ("Bitmap image is not valid"); on a throw
  // the bitmap keeps what it held. A zero-byte file gives an empty (0 x 0) picture.
  void LoadFromFile(const std::string& name);

  // Replaces the picture with the bytes of a bitmap file already in memory; same errors but
  // EFOpenError.
  void LoadFromBytes(const std::vector<std::uint8_t>& data);

  int Width() const { return width_; }
  int Height() const { return height_; }

  // Pixel at column x of row y, counted from the top-left corner, as 0xAARRGGBB. Alpha is 0xFF
  // unless the file carries an alpha mask.
  std::uint32_t Pixel(int x, int y) const { return (*pixels_)[static_cast<std::size_t>(y) * width_ + x]; }

  // All pixels, row by row from the top, each as Pixel() gives it.
  const std::vector<std::uint32_t>& Pixels() const { return *pixels_; }

 private:
  // Takes a decoded picture in; only ever called once decoding has succeeded.
  void Adopt(DecodedBitmap&& picture);

  int width_ = 0;
  int height_ = 0;
  // Pixels never change once loaded, so a copy of a bitmap shares them: copying a large picture
  // costs neither time nor memory, and each copy is still its own picture.
  std::shared_ptr<const std::vector<std::uint32_t>> pixels_ =
      std::make_shared<const std::vector<std::uint32_t>>();
};

}  // namespace platform
