// Portable only. FileHandle: the one owner of an open POSIX file descriptor.
// Moving it hands the descriptor on; only the last owner closes it.
#pragma once

namespace files {

// The error convention of this whole layer: a failure is told by the return value alone (false,
// an invalid FileHandle, an empty text). Nothing here throws on a file error or leaves errno to
// be read, because no caller does more than go on with the next step.

// Closes its descriptor when it goes, so a file is closed by whoever opened it.
class FileHandle {
 public:
  FileHandle() = default;
  explicit FileHandle(int fd) : fd_(fd) {}
  ~FileHandle();
  FileHandle(FileHandle&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  FileHandle& operator=(FileHandle&& other) noexcept;
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;

  explicit operator bool() const { return fd_ >= 0; }
  int Get() const { return fd_; }

 private:
  int fd_ = -1;
};

}  // namespace files
