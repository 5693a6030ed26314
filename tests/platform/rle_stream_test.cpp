// Tests that an RLE picture's stream is read no further than its pixels need, however long its
// file: the decoder over a file that is only described (its bytes served by a function, every
// read counted), so a 64 GiB file costs nothing. Portable only.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "platform/bmp_decoder.h"
#include "platform/sysutils.h"
#include "tests/support/bmp_writer.h"

namespace platform {
namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr std::uint64_t MiB = 1024 * 1024;
constexpr std::uint32_t Red = 0x00FF0000, Green = 0x0000FF00;

// The most the decoder may read of a stream whose pixels are done within its first bytes: a
// piece of a few pages, whatever the file's length.
constexpr std::size_t PieceBound = 64 * 1024;

struct LongRle {
  std::string Name;
  int Width, Height;
  std::uint32_t Compression;  // 1 RLE8, 2 RLE4
  Bytes Stream;               // the stream's first bytes; zero bytes (ends of line) follow
  std::vector<std::uint32_t> Pixels;  // top row first
};

void PrintTo(const LongRle& c, std::ostream* os) { *os << c.Name; }

// A file of `fileSize` bytes: the headers, a palette of red then green, the stream's bytes, zero
// bytes (a hole in a sparse file) and an end of bitmap as its last two bytes.
class DescribedFile {
 public:
  DescribedFile(const LongRle& c, std::uint64_t fileSize) : size_(fileSize) {
    testsupport::BmpLayout l;
    l.width = c.Width;
    l.height = c.Height;
    l.bits = c.Compression == 1 ? 8 : 4;
    l.compression = c.Compression;
    l.colorsUsed = 2;
    l.beforePixels = {0x00, 0x00, 0xFF, 0x00, 0x00, 0xFF, 0x00, 0x00};
    l.pixels = c.Stream;
    head_ = testsupport::AssembleBmp(l);
  }

  const Bytes& Head() const { return head_; }
  std::size_t Size() const { return static_cast<std::size_t>(size_); }
  std::uint64_t Read() const { return read_; }

  ReadAt Reader() {
    return [this](std::size_t offset, std::size_t count, std::uint8_t* out) {
      if (offset > size_ || count > size_ - offset) return false;
      read_ += count;
      for (std::size_t i = 0; i < count; ++i) out[i] = ByteAt(offset + i);
      return true;
    };
  }

 private:
  std::uint8_t ByteAt(std::uint64_t offset) const {
    if (offset < head_.size()) return head_[static_cast<std::size_t>(offset)];
    return offset == size_ - 1 ? 0x01 : 0x00;
  }

  Bytes head_;
  std::uint64_t size_;
  std::uint64_t read_ = 0;
};

std::vector<std::uint64_t> FileSizes() {
  std::vector<std::uint64_t> sizes = {256 * MiB, 1024 * MiB};
  if (sizeof(std::size_t) >= 8) sizes.push_back(64 * 1024 * MiB);
  return sizes;
}

class LongRleTest : public ::testing::TestWithParam<LongRle> {};

TEST_P(LongRleTest, ReadsNoFurtherThanThePixelsNeed) {
  const LongRle& c = GetParam();
  for (const std::uint64_t size : FileSizes()) {
    SCOPED_TRACE(std::to_string(size / MiB) + " MiB");
    DescribedFile file(c, size);
    const BmpFile bmp(file.Head().data(), file.Head().size(), file.Size());
    const DecodedBitmap decoded = bmp.Decode(file.Reader());
    EXPECT_EQ(decoded.width, c.Width);
    EXPECT_EQ(decoded.height, c.Height);
    EXPECT_EQ(decoded.pixels, c.Pixels);
    EXPECT_LE(file.Read(), PieceBound) << "bytes read of the stream";
  }
}

constexpr std::uint32_t R = OpaqueBlack | Red, G = OpaqueBlack | Green;

INSTANTIATE_TEST_SUITE_P(
    All, LongRleTest,
    ::testing::Values(
        // The one pixel written by a run, then nothing but ends of line to the file's end.
        LongRle{"OnePixelRle8", 1, 1, 1, {0x01, 0x01}, {G}},
        // No pixel written at all: the first end of line already leaves the picture.
        LongRle{"OnePixelRle8NeverWritten", 1, 1, 1, {}, {R}},
        LongRle{"OnePixelRle4", 1, 1, 2, {0x01, 0x10}, {G}},
        // Two rows; the top one finished by an absolute run whose pad byte is never needed.
        LongRle{"TwoRowsRle8", 2, 2, 1, {0x02, 0x01, 0x00, 0x00, 0x00, 0x03, 0x00, 0x01, 0x01},
                {R, G, G, G}},
        // A delta straight past the top row.
        LongRle{"DeltaPastTheTopRle4", 3, 2, 2, {0x03, 0x11, 0x00, 0x02, 0x00, 0x05}, {R, R, R, G, G, G}}),
    [](const ::testing::TestParamInfo<LongRle>& info) { return info.param.Name; });

// A stream whose pixels are still to be written when the file ends is cut short, however far
// the file reaches: it was read to its end in pieces, never whole.
TEST(LongRleFileTest, AStreamThatNeverFinishesItsPixelsIsReadToItsEndInPieces) {
  // A 2 x 2 picture whose first row is run past its right edge by every byte of the file: only an
  // end of line could lead to the second row, and none comes.
  LongRle c{"Unfinished", 2, 2, 1, {}, {}};
  DescribedFile shape(c, 1);
  const std::size_t head = shape.Head().size();
  const std::size_t size = head + 4 * MiB;
  struct {
    std::uint64_t read = 0;
    std::size_t largest = 0;
  } runs;
  const ReadAt reader = [&](std::size_t offset, std::size_t count, std::uint8_t* out) {
    if (offset > size || count > size - offset) return false;
    runs.read += count;
    runs.largest = std::max(runs.largest, count);
    for (std::size_t i = 0; i < count; ++i) {
      const std::size_t at = offset + i;
      // Runs of two pixels of colour 1 from the stream's start on.
      out[i] = at < head ? shape.Head()[at] : (at - head) % 2 == 0 ? 0x02 : 0x01;
    }
    return true;
  };
  const BmpFile bmp(shape.Head().data(), head, size);
  EXPECT_THROW(bmp.Decode(reader), EReadError);
  EXPECT_EQ(runs.read, size - head) << "the whole stream";
  EXPECT_LE(runs.largest, PieceBound) << "bytes in one read";
}

}  // namespace
}  // namespace platform
