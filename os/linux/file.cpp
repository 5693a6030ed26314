// Linux only. Open files over descriptors. POSIX has no share modes: an open never fails because
// another process holds the file, and a delete never fails because we hold it.
#include "os/file.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace os {
namespace {

int Fd(const File& file) { return static_cast<int>(file.Get()); }

bool StatOf(const File& file, struct stat& st) { return file && fstat(Fd(file), &st) == 0; }

// Read-only means no write permission bit for anyone. The check follows the open because root
// opens a read-only file for writing regardless.
bool AnyoneMayWrite(const struct stat& st) { return (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0; }

File Open(const std::string& name, int flags, mode_t mode = 0) {
  return File(open(name.c_str(), flags | O_CLOEXEC, mode));
}

// Only these say that no file is there to update; EMFILE, ENFILE, ENOMEM, EINTR, EAGAIN and the
// rest say nothing about the file.
OpenFailure FailureOf(int error) {
  switch (error) {
    case ENOENT:   // no such file or directory
    case ENOTDIR:  // a part of the path is not a directory
    case EISDIR:   // a directory
    case EROFS:    // a read-only file system
    case EACCES:   // permission refused
    case EPERM:
    case ETXTBSY:  // a program that is running
      return OpenFailure::NotThere;
    default:
      return OpenFailure::Unknown;
  }
}

}  // namespace

std::ptrdiff_t File::Read(void* out, std::size_t count) const {
  ssize_t got;
  do {
    got = read(Fd(*this), out, count);
  } while (got < 0 && errno == EINTR);
  return got;
}

File::ReadAtResult File::ReadAt(std::uint64_t offset, void* out, std::size_t count) const {
  auto* bytes = static_cast<unsigned char*>(out);
  while (count > 0) {
    const ssize_t n = pread(Fd(*this), bytes, count, static_cast<off_t>(offset));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return ReadAtResult::Error;
    if (n == 0) return ReadAtResult::EndOfFile;
    bytes += n;
    offset += static_cast<std::uint64_t>(n);
    count -= static_cast<std::size_t>(n);
  }
  return ReadAtResult::Complete;
}

bool File::WriteAll(const void* data, std::size_t count) const {
  const auto* bytes = static_cast<const unsigned char*>(data);
  while (count > 0) {
    const ssize_t put = write(Fd(*this), bytes, count);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return false;
    bytes += put;
    count -= static_cast<std::size_t>(put);
  }
  return true;
}

std::optional<std::uint64_t> File::Size() const {
  struct stat st;
  if (!StatOf(*this, st)) return std::nullopt;
  return static_cast<std::uint64_t>(st.st_size);
}

File OpenForReadingDenyWriters(const std::string& name) {
  // O_NONBLOCK: a FIFO must not stall the open waiting for a writer; it is refused below anyway.
  File file = Open(name, O_RDONLY | O_NONBLOCK);
  struct stat st;
  if (!StatOf(file, st) || !S_ISREG(st.st_mode)) return File();
  // Reads of a regular file never block, so the flag changes nothing from here on.
  return file;
}

File OpenForReading(const std::string& name) {
  // O_NONBLOCK: a FIFO of that name must not stall the caller waiting for a writer.
  return Open(name, O_RDONLY | O_NONBLOCK);
}

File OpenForUpdate(const std::string& name) { return TryOpenForUpdate(name).Opened; }

UpdateOpen TryOpenForUpdate(const std::string& name) {
  File file = Open(name, O_RDWR | O_NONBLOCK);
  if (!file) return {File(), FailureOf(errno)};
  struct stat st;
  if (!StatOf(file, st) || !AnyoneMayWrite(st)) return {File(), OpenFailure::NotThere};
  return {std::move(file), OpenFailure::NoFailure};
}

File CreateOrTruncate(const std::string& name) {
  // No O_TRUNC: the permission check has to come before anything is lost. O_NONBLOCK keeps a
  // FIFO without a reader from hanging the open; it is refused below anyway. O_NOFOLLOW: a
  // leftover link must not make us overwrite, or create, a file somewhere else.
  constexpr int flags = O_WRONLY | O_CREAT | O_NONBLOCK | O_NOFOLLOW;
  File file = Open(name, flags, 0666);
  struct stat link;
  if (!file && errno == ELOOP && lstat(name.c_str(), &link) == 0 && S_ISLNK(link.st_mode) &&
      unlink(name.c_str()) == 0) {
    // The link itself was the leftover; O_EXCL fails if another one took its place meanwhile.
    file = Open(name, flags | O_EXCL, 0666);
  }
  struct stat st;
  if (StatOf(file, st) && S_ISREG(st.st_mode) && AnyoneMayWrite(st) && st.st_nlink > 1) {
    // A hard link: the file has other names, whose content must stay. This name goes and a new
    // file takes its place, so nothing of the old file is truncated or written.
    file.Close();
    if (unlink(name.c_str()) != 0) return File();
    file = Open(name, flags | O_EXCL, 0666);
  }
  if (!StatOf(file, st) || !S_ISREG(st.st_mode) || !AnyoneMayWrite(st) || ftruncate(Fd(file), 0) != 0)
    return File();
  return file;
}

bool RenameOnto(const std::string& from, const std::string& to) {
  return rename(from.c_str(), to.c_str()) == 0;
}

}  // namespace os
