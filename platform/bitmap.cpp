// TBitmap's loaders: the headers checked at once, the pixels decoded aside or left in the file
// until they are first shown, then swapped in.
// Portable only.
#include "platform/bitmap.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <utility>

#include "platform/bitmap_store.h"
#include "platform/bmp_decoder.h"
#include "platform/owned_fd.h"
#include "platform/sysutils.h"

namespace platform {
namespace {

// Reads exactly `count` bytes at `offset`; false when the file ends first.
bool ReadFully(int fd, std::size_t offset, std::size_t count, std::uint8_t* out) {
  while (count > 0) {
    const ssize_t n = ::pread(fd, out, count, static_cast<off_t>(offset));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw EReadError("Stream read error");
    if (n == 0) return false;  // the file is shorter than its size said, or shrank since
    out += n;
    offset += static_cast<std::size_t>(n);
    count -= static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

void TBitmap::LoadFromFile(const std::string& name) {
  OwnedFd fd(::open(name.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.Get() < 0) throw EFOpenError("Cannot open file " + name);
  // open() succeeds on a directory for reading; only a regular file counts as opened.
  struct stat info {};
  if (::fstat(fd.Get(), &info) != 0 || !S_ISREG(info.st_mode)) throw EFOpenError("Cannot open file " + name);

  const auto size = static_cast<std::size_t>(info.st_size);
  std::shared_ptr<Store> store;
  if (size == 0) {
    store = std::make_shared<Store>(DecodedBitmap{});
  } else {
    // The headers and palette come first and are small, and every check but the pixels' own is
    // made on them now, so a bad file fails here.
    std::vector<std::uint8_t> head(std::min<std::size_t>(size, 64 * 1024));
    if (!ReadFully(fd.Get(), 0, head.size(), head.data())) throw EReadError("Stream read error");
    BmpFile file(head.data(), head.size(), size);
    if (file.Compressed()) {
      store = std::make_shared<Store>(file.Decode([&fd](std::size_t offset, std::size_t count, std::uint8_t* out) {
        return ReadFully(fd.Get(), offset, count, out);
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

void TBitmap::LoadFromBytes(const std::vector<std::uint8_t>& data) {
  auto store = std::make_shared<Store>(DecodeBmp(data.data(), data.size()));
  width_ = store->Width();
  height_ = store->Height();
  store_ = std::move(store);
}

const std::uint32_t* TBitmap::Rows(int top, int count) const {
  return store_ ? store_->Rows(top, count) : nullptr;
}

std::vector<std::uint32_t> TBitmap::Pixels() const {
  const std::size_t count = static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_);
  if (count == 0) return {};
  const std::uint32_t* all = Rows(0, height_);
  return {all, all + count};
}

}  // namespace platform
