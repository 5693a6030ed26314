// Portable only, over os/. TBitmap's loaders: the headers checked at once, the pixels decoded
// aside or left in the file until they are first shown, then swapped in.
#include "platform/bitmap.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "os/file.h"
#include "platform/bitmap_store.h"
#include "platform/bmp_decoder.h"
#include "platform/sysutils.h"

namespace platform {
namespace {

// Reads exactly `count` bytes at `offset` while the picture loads: false when the file ends
// first, a read error when the system fails.
bool ReadOrThrow(const os::File& file, std::size_t offset, std::size_t count, std::uint8_t* out) {
  switch (file.ReadAt(offset, out, count)) {
    case os::File::ReadAtResult::Complete:
      return true;
    case os::File::ReadAtResult::EndOfFile:
      return false;
    case os::File::ReadAtResult::Error:
      break;
  }
  throw EReadError("Stream read error");
}

}  // namespace

void TBitmap::LoadFromFile(const std::string& name) {
  // Regular files only; while it is open, nobody may write to it where the system can refuse that.
  os::File fd = os::OpenForReadingDenyWriters(name);
  const std::optional<std::uint64_t> fileSize = fd ? fd.Size() : std::nullopt;
  if (!fileSize) throw EFOpenError("Cannot open file " + name);
  // Larger than the address space: no header can describe it sensibly.
  if (*fileSize > std::numeric_limits<std::size_t>::max()) throw EInvalidGraphic("Bitmap image is not valid");

  const auto size = static_cast<std::size_t>(*fileSize);
  std::shared_ptr<Store> store;
  if (size == 0) {
    store = std::make_shared<Store>(DecodedBitmap{});
  } else {
    // The headers and palette come first and are small, and every check but the pixels' own is
    // made on them now, so a bad file fails here.
    std::vector<std::uint8_t> head(std::min<std::size_t>(size, 64 * 1024));
    if (!ReadOrThrow(fd, 0, head.size(), head.data())) throw EReadError("Stream read error");
    BmpFile file(head.data(), head.size(), size);
    if (file.Compressed()) {
      store = std::make_shared<Store>(file.Decode([&fd](std::size_t offset, std::size_t count, std::uint8_t* out) {
        return ReadOrThrow(fd, offset, count, out);
      }));
    } else {
      // Uncompressed rows stand alone: they wait in the file until painting asks for them, so a
      // large picture's decoding overlaps its transfer to the screen instead of preceding it.
      store = std::make_shared<Store>(std::move(file), std::move(fd));
    }
  }
  width_ = store->Width();
  height_ = store->Height();
  store_ = std::move(store);
}

const std::uint32_t* TBitmap::Rows(int top, int count) const {
  return store_ ? store_->Rows(top, count) : nullptr;
}

const std::uint32_t* TBitmap::RowsOnce(int top, int count) const {
  return store_ ? store_->RowsOnce(top, count) : nullptr;
}

TBitmap TBitmap::Stretched(int width, int height) const {
  TBitmap stretched;
  if (!store_ || width_ <= 0 || height_ <= 0 || width <= 0 || height <= 0) return stretched;
  stretched.store_ = std::make_shared<Store>(store_, width, height);
  stretched.width_ = width;
  stretched.height_ = height;
  return stretched;
}

std::vector<std::uint32_t> TBitmap::Pixels() const {
  const std::size_t count = static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_);
  if (count == 0) return {};
  const std::uint32_t* all = Rows(0, height_);
  return {all, all + count};
}

}  // namespace platform
