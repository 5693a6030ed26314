// Portable only. FileHandle: the one owner of an open POSIX file descriptor.
// Nothing to report on close: every caller has finished with the file by then.
#include "files/file_handle.h"

#include <unistd.h>

namespace files {

FileHandle::~FileHandle() {
  if (fd_ >= 0) close(fd_);
}

FileHandle& FileHandle::operator=(FileHandle&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) close(fd_);
    fd_ = other.fd_;
    other.fd_ = -1;
  }
  return *this;
}

}  // namespace files
