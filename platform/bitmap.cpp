// TBitmap's loaders: the file read whole into memory, decoded aside, then swapped in.
// Portable only.
#include "platform/bitmap.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "platform/bmp_decoder.h"
#include "platform/memory.h"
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

std::vector<std::uint8_t> ReadWholeFile(const std::string& name) {
  const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw EFOpenError("Cannot open file " + name);
  const FileDescriptor file(fd);
  // open() succeeds on a directory for reading; only a regular file counts as opened.
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    throw EFOpenError("Cannot open file " + name);
  }

  std::vector<std::uint8_t> bytes;
  AssignLarge(bytes, static_cast<std::size_t>(info.st_size), std::uint8_t{0});
  std::size_t got = 0;
  while (got < bytes.size()) {
    const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw EReadError("Stream read error");
    if (n == 0) break;  // the file shrank since fstat
    got += static_cast<std::size_t>(n);
  }
  bytes.resize(got);
  return bytes;
}

}  // namespace

void TBitmap::LoadFromFile(const std::string& name) { LoadFromBytes(ReadWholeFile(name)); }

void TBitmap::LoadFromBytes(const std::vector<std::uint8_t>& data) {
  DecodedBitmap picture = DecodeBmp(data.data(), data.size());
  width_ = picture.width;
  height_ = picture.height;
  pixels_ = std::make_shared<const std::vector<std::uint32_t>>(std::move(picture.pixels));
}

}  // namespace platform
