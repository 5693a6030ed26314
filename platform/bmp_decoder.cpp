// The Windows bitmap decoder: header checks, palettes, bit fields, plain rows and RLE streams.
// Portable only.
#include "platform/bmp_decoder.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>

#include "os/memory.h"
#include "platform/bitmap.h"
#include "platform/sysutils.h"

#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ != __ORDER_LITTLE_ENDIAN__
#error "24-bit rows are read a word at a time in little-endian order"
#endif

namespace platform {
namespace {

[[noreturn]] void ThrowReadError() { throw EReadError("Stream read error"); }
[[noreturn]] void ThrowInvalid() { throw EInvalidGraphic("Bitmap image is not valid"); }

constexpr std::size_t FileHeaderSize = 14;
constexpr std::size_t OffBitsAt = 10;
constexpr std::uint32_t CoreHeaderSize = 12;
constexpr std::size_t MasksAt = FileHeaderSize + 40;  // where bit fields start in every header

enum : std::uint32_t {
  BiRgb = 0,
  BiRle8 = 1,
  BiRle4 = 2,
  BiBitFields = 3,
  BiAlphaBitFields = 6,
};

constexpr std::int64_t MaxSide = 32768;
constexpr std::int64_t MaxPixels = std::int64_t{1} << 28;
// Real encoders spend bytes on every row, so this only turns away headers that promise far more
// picture than their stream could carry.
constexpr std::uint64_t MaxRlePixelsPerByte = 255 * 255;
// The most pixels a picture may decode to (MaxPicturePixels, 128 MiB at 4 bytes a pixel). The
// window takes the picture's size and is shown on one screen, and 8K UHD (7680 x 4320, 33.2
// million pixels), the largest common screen, fits within it; a larger picture could show no more
// than that, and would only let a small compressed file demand gigabytes.
constexpr std::int64_t MaxDecodedPixels = MaxPicturePixels;

// Bounds-checked little-endian reads of the file: running past its end is the read error.
class Bytes {
 public:
  Bytes(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

  std::size_t Size() const { return size_; }

  const std::uint8_t* At(std::size_t offset, std::size_t count) const {
    if (offset > size_ || count > size_ - offset) ThrowReadError();
    return data_ + offset;
  }

  std::uint16_t U16(std::size_t offset) const {
    const std::uint8_t* p = At(offset, 2);
    return static_cast<std::uint16_t>(p[0] | p[1] << 8);
  }

  std::uint32_t U32(std::size_t offset) const {
    const std::uint8_t* p = At(offset, 4);
    return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 |
           std::uint32_t{p[3]} << 24;
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
};

std::int64_t Signed32(std::uint32_t v) {
  return v < 0x80000000u ? std::int64_t{v} : std::int64_t{v} - (std::int64_t{1} << 32);
}

int LowestBit(std::uint32_t mask) {
  int shift = 0;
  while (((mask >> shift) & 1) == 0) ++shift;
  return shift;
}

struct Header {
  std::int64_t width = 0;
  std::int64_t height = 0;
  bool topDown = false;
  int bits = 0;
  std::uint32_t compression = BiRgb;
  std::array<std::uint32_t, 4> masks{};  // red, green, blue, alpha
  std::size_t paletteAt = 0;
  std::size_t paletteEntries = 0;
  std::size_t paletteEntrySize = 4;

  bool Rle() const { return compression == BiRle8 || compression == BiRle4; }
  std::size_t PaletteEnd() const { return paletteAt + paletteEntries * paletteEntrySize; }
};

bool KnownHeaderSize(std::uint32_t size) {
  switch (size) {
    case CoreHeaderSize:
    case 40:   // BITMAPINFOHEADER
    case 52:   // with the red, green and blue masks inside
    case 56:   // and the alpha mask
    case 108:  // BITMAPV4HEADER
    case 124:  // BITMAPV5HEADER
      return true;
    default:
      return false;
  }
}

bool BitsFitCompression(int bits, std::uint32_t compression) {
  switch (compression) {
    case BiRgb:
      return bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
    case BiRle8:
      return bits == 8;
    case BiRle4:
      return bits == 4;
    case BiBitFields:
    case BiAlphaBitFields:
      return bits == 16 || bits == 32;
    default:
      return false;
  }
}

// Red, green and blue must be present; every mask must be one run of bits inside the pixel and
// share no bit with another.
bool ValidMasks(const std::array<std::uint32_t, 4>& masks, int bits) {
  const std::uint64_t room = (std::uint64_t{1} << bits) - 1;
  std::uint32_t used = 0;
  for (std::size_t i = 0; i < masks.size(); ++i) {
    const std::uint32_t mask = masks[i];
    if (mask == 0) {
      if (i < 3) return false;
      continue;
    }
    const std::uint32_t field = mask >> LowestBit(mask);
    if (mask > room || (mask & used) != 0 || (field & (field + 1)) != 0) return false;
    used |= mask;
  }
  return true;
}

// Reads and checks the info header and any masks after it; the palette is left to ReadPalette.
Header ParseHeader(const Bytes& in, std::uint32_t headerSize) {
  constexpr std::size_t h = FileHeaderSize;
  Header f;
  std::uint32_t colorsUsed = 0;
  if (headerSize == CoreHeaderSize) {
    f.width = in.U16(h + 4);
    f.height = in.U16(h + 6);
    f.bits = in.U16(h + 10);
    f.paletteEntrySize = 3;
    if (f.bits != 1 && f.bits != 4 && f.bits != 8 && f.bits != 24) ThrowInvalid();
  } else {
    f.width = Signed32(in.U32(h + 4));
    const std::int64_t height = Signed32(in.U32(h + 8));
    f.topDown = height < 0;
    f.height = f.topDown ? -height : height;
    f.bits = in.U16(h + 14);
    f.compression = in.U32(h + 16);
    colorsUsed = in.U32(h + 32);
    if (!BitsFitCompression(f.bits, f.compression)) ThrowInvalid();
  }

  if (f.width <= 0 || f.height <= 0 || f.width > MaxSide || f.height > MaxSide ||
      f.width * f.height > MaxPixels) {
    ThrowInvalid();
  }
  // RLE coordinates count rows from the bottom; the format defines no top-down form of it.
  if (f.Rle() && f.topDown) ThrowInvalid();

  if (f.bits <= 8) {
    const std::uint32_t full = 1u << f.bits;
    if (colorsUsed > full) ThrowInvalid();
    f.paletteEntries = colorsUsed == 0 ? full : colorsUsed;
  }

  std::size_t masksEnd = h + headerSize;
  if (f.compression == BiBitFields || f.compression == BiAlphaBitFields) {
    // Headers of 52 bytes and more hold masks themselves; a shorter one is followed by those it
    // lacks, so mask i always sits at the same offset.
    const std::size_t inHeader =
        headerSize >= 52 ? std::min<std::size_t>((headerSize - 40) / 4, 4) : 0;
    const std::size_t needed = f.compression == BiAlphaBitFields ? 4 : 3;
    const std::size_t count = std::max(inHeader, needed);
    for (std::size_t i = 0; i < count; ++i) f.masks[i] = in.U32(MasksAt + 4 * i);
    masksEnd = std::max(masksEnd, MasksAt + 4 * count);
    if (!ValidMasks(f.masks, f.bits)) ThrowInvalid();
  } else if (f.bits == 16) {
    f.masks = {0x7C00, 0x03E0, 0x001F, 0};
  } else if (f.bits == 32) {
    f.masks = {0x00FF0000, 0x0000FF00, 0x000000FF, 0};
  }
  f.paletteAt = masksEnd;
  return f;
}

// Sized for every index the bit count can express, so an index beyond the file's palette finds
// opaque black.
std::vector<std::uint32_t> ReadPalette(const Bytes& in, const Header& f) {
  if (f.bits > 8) return {};
  std::vector<std::uint32_t> palette(std::size_t{1} << f.bits, OpaqueBlack);
  const std::uint8_t* entry = in.At(f.paletteAt, f.paletteEntries * f.paletteEntrySize);
  for (std::size_t i = 0; i < f.paletteEntries; ++i, entry += f.paletteEntrySize) {
    palette[i] =
        OpaqueBlack | std::uint32_t{entry[2]} << 16 | std::uint32_t{entry[1]} << 8 | entry[0];
  }
  return palette;
}

// One field of a 16- or 32-bit pixel, scaled to 8 bits as v * 255 / max, rounded.
class Field {
 public:
  explicit Field(std::uint32_t mask) : mask_(mask) {
    if (mask != 0) {
      shift_ = LowestBit(mask);
      max_ = mask >> shift_;
    }
  }

  std::uint32_t Get(std::uint32_t pixel) const {
    const std::uint64_t v = (pixel & mask_) >> shift_;
    return static_cast<std::uint32_t>((v * 255 + max_ / 2) / max_);
  }

 private:
  std::uint32_t mask_;
  int shift_ = 0;
  std::uint64_t max_ = 0;
};

class BitFields {
 public:
  explicit BitFields(const std::array<std::uint32_t, 4>& masks)
      : red_(masks[0]),
        green_(masks[1]),
        blue_(masks[2]),
        alpha_(masks[3]),
        hasAlpha_(masks[3] != 0) {}

  std::uint32_t Argb(std::uint32_t pixel) const {
    const std::uint32_t alpha = hasAlpha_ ? alpha_.Get(pixel) : 0xFF;
    return alpha << 24 | red_.Get(pixel) << 16 | green_.Get(pixel) << 8 | blue_.Get(pixel);
  }

 private:
  Field red_;
  Field green_;
  Field blue_;
  Field alpha_;
  bool hasAlpha_;
};

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
using Bytes16 = std::uint8_t __attribute__((vector_size(16)));

// 24-bit pixels four at a time with one byte shuffle, where the processor has it (SSSE3: every
// x86-64 one of the last fifteen years, but not the baseline the build targets). 16 bytes are
// loaded and 12 used, so this stops two pixels short of the row's end. Returns the pixels done.
__attribute__((target("ssse3"))) std::int64_t Decode24Shuffled(const std::uint8_t* src, std::uint32_t* dst,
                                                                std::int64_t width) {
#if !defined(__clang__)
  const Bytes16 order = {0, 1, 2, 16, 3, 4, 5, 16, 6, 7, 8, 16, 9, 10, 11, 16};
#endif
  const Bytes16 opaque = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                          0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  std::int64_t x = 0;
  for (; x + 6 <= width; x += 4) {
    Bytes16 in;
    std::memcpy(&in, src + 3 * x, sizeof in);
    // Index 16 takes a byte of the second vector: the opaque alpha.
#if defined(__clang__)
    const Bytes16 out = __builtin_shufflevector(in, opaque, 0, 1, 2, 16, 3, 4, 5, 16, 6, 7, 8, 16, 9, 10, 11, 16);
#else
    const Bytes16 out = __builtin_shuffle(in, opaque, order);
#endif
    std::memcpy(dst + x, &out, sizeof out);
  }
  return x;
}

bool Shuffles24() {
  static const bool has = __builtin_cpu_supports("ssse3");
  return has;
}
#else
std::int64_t Decode24Shuffled(const std::uint8_t*, std::uint32_t*, std::int64_t) { return 0; }
bool Shuffles24() { return false; }
#endif

void DecodeRow(const std::uint8_t* src, std::uint32_t* dst, const Header& f,
               const std::vector<std::uint32_t>& palette, const BitFields& fields) {
  const std::int64_t width = f.width;
  switch (f.bits) {
    case 1:
    case 4:
    case 8: {
      // Pixels are packed from the most significant bits of each byte.
      const int perByte = 8 / f.bits;
      const unsigned indexMask = (1u << f.bits) - 1;
      for (std::int64_t x = 0; x < width; ++x) {
        const int shift = 8 - f.bits * (static_cast<int>(x % perByte) + 1);
        dst[x] = palette[(src[x / perByte] >> shift) & indexMask];
      }
      break;
    }
    case 16:
      for (std::int64_t x = 0; x < width; ++x) {
        dst[x] = fields.Argb(std::uint32_t{src[2 * x]} | std::uint32_t{src[2 * x + 1]} << 8);
      }
      break;
    case 24: {
      // The common picture: four pixels from three words at a time (read in the machine's
      // order, little-endian as the file's: x86 and ARM as every system here runs them), then
      // the rest one by one.
      std::int64_t x = Shuffles24() ? Decode24Shuffled(src, dst, width) : 0;
      src += 3 * x;
      for (; x + 4 <= width; x += 4, src += 12) {
        std::uint32_t a, b, c;
        std::memcpy(&a, src, 4);
        std::memcpy(&b, src + 4, 4);
        std::memcpy(&c, src + 8, 4);
        dst[x] = OpaqueBlack | (a & 0xFFFFFF);
        dst[x + 1] = OpaqueBlack | (a >> 24) | ((b & 0xFFFF) << 8);
        dst[x + 2] = OpaqueBlack | (b >> 16) | ((c & 0xFF) << 16);
        dst[x + 3] = OpaqueBlack | (c >> 8);
      }
      for (; x < width; ++x, src += 3)
        dst[x] = OpaqueBlack | std::uint32_t{src[2]} << 16 | std::uint32_t{src[1]} << 8 | src[0];
      break;
    }
    default:  // 32: ParseHeader lets no other bit count through
      for (std::int64_t x = 0; x < width; ++x) {
        const std::uint8_t* p = src + 4 * x;
        dst[x] = fields.Argb(std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 |
                             std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24);
      }
      break;
  }
}

// Rows are fetched a batch at a time into one small buffer, so a large file never needs a copy
// of its own size in memory. Rows [top, top + count), counted from the top, go to `out`.
bool DecodePlainRows(const Header& f, const std::vector<std::uint32_t>& palette, std::size_t start,
                std::size_t stride, std::size_t top, std::size_t count, const ReadAt& readAt,
                std::uint32_t* out) {
  // Small, so that a batch is still in the processor's cache while its rows are decoded.
  constexpr std::size_t BatchBytes = 64 * 1024;
  const BitFields fields(f.masks);
  const auto height = static_cast<std::size_t>(f.height);
  const auto width = static_cast<std::size_t>(f.width);
  const std::size_t batchRows = std::max<std::size_t>(1, BatchBytes / stride);
  // Left uninitialised: every byte of it is read from the file before it is used.
  const std::unique_ptr<std::uint8_t[]> batch(new std::uint8_t[std::min(batchRows, count) * stride]);
  for (std::size_t first = top; first < top + count; first += batchRows) {
    const std::size_t rows = std::min(batchRows, top + count - first);
    // A bottom-up file holds these rows in the opposite order, ending at the first one.
    const std::size_t fileRow = f.topDown ? first : height - first - rows;
    if (!readAt(start + fileRow * stride, rows * stride, batch.get())) return false;
    for (std::size_t r = 0; r < rows; ++r) {
      const std::size_t inBatch = f.topDown ? r : rows - 1 - r;
      DecodeRow(batch.get() + inBatch * stride, out + (first - top + r) * width, f, palette, fields);
    }
  }
  return true;
}

// The RLE stream, read from the file a piece at a time as the runs use it up: however long the
// file, only one piece of it is ever in memory, and nothing past the piece holding the last byte
// used is read.
class RleStream {
 public:
  RleStream(const ReadAt& readAt, std::size_t start, std::size_t size)
      : readAt_(readAt), next_(start), left_(size) {}

  std::uint8_t Next() {
    if (at_ == piece_.size()) Refill();
    return piece_[at_++];
  }

 private:
  // A few pages: a small picture's whole stream, and a large one's in a few reads a row.
  static constexpr std::size_t PieceBytes = 16 * 1024;

  void Refill() {
    if (left_ == 0) ThrowReadError();
    const std::size_t count = std::min(left_, PieceBytes);
    piece_.resize(count);
    if (!readAt_(next_, count, piece_.data())) ThrowReadError();
    next_ += count;
    left_ -= count;
    at_ = 0;
  }

  const ReadAt& readAt_;
  std::size_t next_;  // file offset of the next piece
  std::size_t left_;  // stream bytes not yet read
  std::vector<std::uint8_t> piece_;
  std::size_t at_ = 0;
};

// pixels arrive filled with palette colour 0, the colour of everything the stream skips. The
// stream only ever moves right and up, so once it has passed the top row's last pixel nothing it
// still holds can change the picture: decoding stops there as at the end of the bitmap, and the
// rest of the file is never read, however long it is.
void DecodeRle(RleStream& stream, const Header& f, const std::vector<std::uint32_t>& palette,
               std::vector<std::uint32_t>& pixels) {
  const bool nibbles = f.compression == BiRle4;
  const auto next = [&] { return stream.Next(); };
  std::int64_t x = 0;
  std::int64_t y = 0;  // rows counted from the bottom
  const auto done = [&] { return y >= f.height || (y == f.height - 1 && x >= f.width); };
  const auto put = [&](unsigned index) {
    if (x < f.width) {
      pixels[static_cast<std::size_t>((f.height - 1 - y) * f.width + x)] = palette[index];
    }
    ++x;
  };
  while (!done()) {
    const std::uint8_t count = next();
    const std::uint8_t value = next();
    if (count != 0) {
      for (unsigned i = 0; i < count; ++i) {
        put(!nibbles ? value : i % 2 == 0 ? value >> 4 : value & 0x0F);
      }
    } else if (value == 0) {  // end of line
      x = 0;
      ++y;
    } else if (value == 1) {  // end of bitmap
      return;
    } else if (value == 2) {  // delta: right, then up
      x += next();
      y += next();
    } else {  // absolute run of `value` pixels
      std::uint8_t byte = 0;
      for (unsigned i = 0; i < value && !done(); ++i) {
        if (!nibbles || i % 2 == 0) byte = next();
        put(!nibbles ? byte : i % 2 == 0 ? byte >> 4 : byte & 0x0F);
      }
      if (done()) return;
      const unsigned bytes = nibbles ? (value + 1u) / 2 : value;
      if (bytes % 2 != 0) next();  // absolute runs end on a 16-bit boundary
    }
  }
}

}  // namespace

struct BmpLayout {
  Header header;
  std::vector<std::uint32_t> palette;
  std::size_t start = 0;      // where the pixels begin
  std::size_t available = 0;  // bytes from there to the end of the file
  std::size_t stride = 0;     // bytes a row, uncompressed
};

BmpFile::BmpFile(const std::uint8_t* head, std::size_t headSize, std::size_t fileSize) {
  // Everything up to the pixels lies in the head: the bounds checks run against it, the checks
  // of where the pixels are and how many against the whole file.
  const Bytes in(head, headSize);
  in.At(0, FileHeaderSize);
  if (head[0] != 'B' || head[1] != 'M') ThrowInvalid();
  const std::uint32_t headerSize = in.U32(FileHeaderSize);
  if (!KnownHeaderSize(headerSize)) ThrowInvalid();
  in.At(FileHeaderSize, headerSize);

  auto b = std::make_unique<BmpLayout>();
  b->header = ParseHeader(in, headerSize);
  const Header& f = b->header;
  b->palette = ReadPalette(in, f);
  b->start = std::max<std::size_t>(in.U32(OffBitsAt), f.PaletteEnd());
  if (b->start > fileSize) ThrowReadError();
  b->available = fileSize - b->start;
  const auto pixelCount = static_cast<std::size_t>(f.width * f.height);
  if (f.Rle()) {
    if (b->available < 2) ThrowReadError();
    if ((pixelCount + MaxRlePixelsPerByte - 1) / MaxRlePixelsPerByte > b->available) ThrowInvalid();
  } else {
    // Both factors are capped by ParseHeader, so the product cannot overflow 64 bits.
    const std::uint64_t stride = (static_cast<std::uint64_t>(f.width) * f.bits + 31) / 32 * 4;
    if (stride * static_cast<std::uint64_t>(f.height) > b->available) ThrowReadError();
    b->stride = static_cast<std::size_t>(stride);
  }
  // After the checks of the file's own length, so that a cut file still says it is cut.
  if (f.width * f.height > MaxDecodedPixels) ThrowInvalid();
  layout_ = std::move(b);
}

BmpFile::~BmpFile() = default;
BmpFile::BmpFile(BmpFile&&) noexcept = default;
BmpFile& BmpFile::operator=(BmpFile&&) noexcept = default;

int BmpFile::Width() const { return static_cast<int>(layout_->header.width); }
int BmpFile::Height() const { return static_cast<int>(layout_->header.height); }
bool BmpFile::Compressed() const { return layout_->header.Rle(); }

bool BmpFile::DecodeRows(int top, int count, const ReadAt& readAt, std::uint32_t* out) const {
  const BmpLayout& b = *layout_;
  if (b.header.Rle() || top < 0 || count < 0 || count > Height() - top) return false;
  return DecodePlainRows(b.header, b.palette, b.start, b.stride, static_cast<std::size_t>(top),
                         static_cast<std::size_t>(count), readAt, out);
}

DecodedBitmap BmpFile::Decode(const ReadAt& readAt) const {
  const BmpLayout& b = *layout_;
  const Header& f = b.header;
  const auto pixelCount = static_cast<std::size_t>(f.width * f.height);
  DecodedBitmap out;
  if (f.Rle()) {
    // Runs reach across rows, so the stream is decoded from its start, a piece at a time.
    os::AssignLarge(out.pixels, pixelCount, b.palette[0]);
    RleStream stream(readAt, b.start, b.available);
    DecodeRle(stream, f, b.palette, out.pixels);
  } else {
    os::AssignLarge(out.pixels, pixelCount, std::uint32_t{0});
    if (!DecodeRows(0, Height(), readAt, out.pixels.data())) ThrowReadError();
  }
  out.width = Width();
  out.height = Height();
  return out;
}

}  // namespace platform
