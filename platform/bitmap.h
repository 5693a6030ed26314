// Portable only. TBitmap: a picture in memory, filled from a Windows bitmap file.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform {

// The most pixels a picture may hold, read from a file or stretched: 2^25 (128 MiB).
constexpr std::int64_t MaxPicturePixels = std::int64_t{1} << 25;

class TBitmap {
 public:
  // Replaces the picture with the file's. Throws EFOpenError ("Cannot open file <name>"),
  // EReadError ("Stream read error") or EInvalidGraphic ("Bitmap image is not valid"); on a throw
  // the bitmap keeps what it held. A zero-byte file gives an empty (0 x 0) picture.
  void LoadFromFile(const std::string& name);

  int Width() const { return width_; }
  int Height() const { return height_; }

  // Pixel at column x of row y, counted from the top-left corner, as 0xAARRGGBB. Alpha is 0xFF
  // unless the file carries an alpha mask.
  std::uint32_t Pixel(int x, int y) const { return Rows(y, 1)[x]; }

  // `count` rows from row `top` down, contiguous, Width() pixels a row, each as Pixel() gives it.
  // An uncompressed file's rows are read from it the first time they are asked for, so a large
  // picture is decoded while the first parts of it are already being shown; the file is closed
  // once every row has been read. Should it shrink or fail to read meanwhile, the rows not read
  // by then are opaque black. Valid until the bitmap loads another picture.
  const std::uint32_t* Rows(int top, int count) const;
  // The same rows for one look, valid only until the bitmap is next asked for rows. Where none of
  // them has been read yet they are read from the file into a buffer that the next look reuses,
  // and read again when Rows asks for them: a first frame so costs no memory of the picture's size.
  const std::uint32_t* RowsOnce(int top, int count) const;

  // This picture resampled smoothly to width x height (both above 0, their product at most
  // MaxPicturePixels), its rows made as they are first asked for, as a file's are read.
  TBitmap Stretched(int width, int height) const;

  // A copy of all pixels, row by row from the top.
  std::vector<std::uint32_t> Pixels() const;

 private:
  class Store;

  int width_ = 0;
  int height_ = 0;
  // Pixels never change once loaded, so a copy of a bitmap shares them: copying a large picture
  // costs neither time nor memory, and each copy is still its own picture.
  std::shared_ptr<Store> store_;
};

}  // namespace platform
