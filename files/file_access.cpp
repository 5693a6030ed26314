// Portable only. How this layer opens files, and its one read-only rule.
// Permission bits are checked after opening because root opens read-only files regardless.
#include "files/file_access.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace files {
namespace {

bool AnyoneMayWrite(const struct stat& st) { return (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0; }

}  // namespace

bool CanOpenForUpdate(const std::string& name) {
  FileHandle file(open(name.c_str(), O_RDWR | O_CLOEXEC));
  struct stat st;
  return file && fstat(file.Get(), &st) == 0 && AnyoneMayWrite(st);
}

FileHandle OpenForInput(const std::string& name) {
  // O_NONBLOCK: a FIFO of that name must not stall the caller waiting for a writer.
  return FileHandle(open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
}

FileHandle OpenForOutput(const std::string& name) {
  // No O_TRUNC: the permission check has to come before anything is lost. O_NONBLOCK keeps a
  // FIFO without a reader from hanging the open; it is refused below anyway.
  FileHandle file(open(name.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0666));
  struct stat st;
  if (!file || fstat(file.Get(), &st) != 0 || !S_ISREG(st.st_mode) || !AnyoneMayWrite(st) ||
      ftruncate(file.Get(), 0) != 0) {
    return FileHandle();
  }
  return file;
}

}  // namespace files
