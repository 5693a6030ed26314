// TBitmap's loaders: the file decoded aside, a few rows at a time, then swapped in.
// Portable only.
#include "platform/bitmap.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <utility>

#include "platform/bmp_decoder.h"
#include "platform/sysutils.h"

namespace platform {
namespace {

class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor() { ::close(fd_); }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;

 private:
  int fd_;
};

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
  const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw EFOpenError("Cannot open file " + name);
  const FileDescriptor file(fd);
  // open() succeeds on a directory for reading; only a regular file counts as opened.
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) throw EFOpenError("Cannot open file " + name);

  // The headers and palette come first and are small; the pixels follow a few rows at a time, so
  // the file never needs a buffer of its own size.
  const auto size = static_cast<std::size_t>(info.st_size);
  std::vector<std::uint8_t> head(std::min<std::size_t>(size, 64 * 1024));
  if (!ReadFully(fd, 0, head.size(), head.data())) throw EReadError("Stream read error");
  Adopt(DecodeBmp(head.data(), head.size(), size, [fd](std::size_t offset, std::size_t count, std::uint8_t* out) {
    return ReadFully(fd, offset, count, out);
  }));
}

void TBitmap::LoadFromBytes(const std::vector<std::uint8_t>& data) { Adopt(DecodeBmp(data.data(), data.size())); }

void TBitmap::Adopt(DecodedBitmap&& picture) {
  width_ = picture.width;
  height_ = picture.height;
  pixels_ = std::make_shared<const std::vector<std::uint32_t>>(std::move(picture.pixels));
}

}  // namespace platform
