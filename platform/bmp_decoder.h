// The Windows bitmap (.bmp) decoder: the bytes of a file to 0xAARRGGBB pixels.
// Portable only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace platform {

// What a pixel is that the file names but does not hold.
constexpr std::uint32_t OpaqueBlack = 0xFF000000;

struct DecodedBitmap {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;  // row by row from the top
};

// The decoder throws EReadError ("Stream read error") when the data ends before what its headers
// promise and EInvalidGraphic ("Bitmap image is not valid") when the headers make no sense.
// Where the format leaves room, these rules hold:
// - A palette index beyond the file's palette is opaque black.
// - RLE pixels the stream never writes take palette colour 0. Run pixels past a row's right edge
//   are dropped (encoders round odd RLE4 runs up). The stream is read a piece at a time and only
//   until it ends the bitmap or has passed the top row's last pixel, after which nothing can
//   change the picture: what follows, however long, is never read, so it can neither fail the
//   picture nor cost memory or time. A stream that ends before either is a read error.
// - A bfOffBits that points into the headers, masks or palette is ignored and the pixels are
//   taken to follow them; one beyond the end of the file is a read error.
// - Width and height may not exceed 32768, nor their product 2^28. An RLE header may not claim
//   more than 255 * 255 pixels per byte of stream (the bytes from the pixel offset to the end of
//   the file), so a small file cannot demand a large buffer.
// - A picture that passes those checks may still decode to no more than 2^25 pixels (128 MiB):
//   past that it is invalid, whatever its compression. The check comes after the file's length
//   has been checked, so a cut file is still a read error.
// - Under BI_RGB the masks of a V4 or V5 header are ignored: 16 bits is 5-5-5 and the fourth
//   byte of 32 bits is unused. Alpha comes only from a non-zero alpha mask under BI_BITFIELDS or
//   BI_ALPHABITFIELDS.

// Copies `count` bytes from `offset` of the file into `out`; false when the file ends first.
using ReadAt = std::function<bool(std::size_t offset, std::size_t count, std::uint8_t* out)>;

struct BmpLayout;

// A bitmap file whose headers have been read and checked, with the errors above:
// every check that needs no pixel has run, including that the file is long enough to hold them.
// Uncompressed pixels can then be decoded a few rows at a time, in any order; an RLE stream only
// whole and from its start, since its runs reach across rows.
class BmpFile {
 public:
  // `head` holds the file's first `headSize` bytes (every header, mask and palette byte lies
  // within them when the file has them); `fileSize` is the size of the whole file, not zero.
  BmpFile(const std::uint8_t* head, std::size_t headSize, std::size_t fileSize);
  ~BmpFile();
  BmpFile(BmpFile&&) noexcept;
  BmpFile& operator=(BmpFile&&) noexcept;

  int Width() const;
  int Height() const;
  bool Compressed() const;

  // Uncompressed only: decodes `count` rows, counted from the top and starting at `top`, into
  // `out` (Width() words a row). False when the file ends before them.
  bool DecodeRows(int top, int count, const ReadAt& readAt, std::uint32_t* out) const;

  // Decodes the whole picture, compressed or not, into Width() * Height() words, or throws.
  DecodedBitmap Decode(const ReadAt& readAt) const;

 private:
  std::unique_ptr<const BmpLayout> layout_;
};

}  // namespace platform
