// Test support for the files layer: how far the code under test read a file it opened, seen
// through a second handle on the same open file, which shares its position. The files layer
// reads a file from its start and in order, so the position is the number of bytes it read.
#pragma once

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "os/file.h"

namespace files_test {

class ReadPosition {
 public:
  // Opens as `open` does, and keeps the second handle on what it opened.
  std::function<os::File(const std::string&)> Opening(std::function<os::File(const std::string&)> open) {
    return [this, open = std::move(open)](const std::string& name) {
      os::File file = open(name);
      if (file) shared_ = Duplicate(file);
      return file;
    };
  }

  // The position the file's reads reached; nothing if no file was opened.
  std::optional<std::uint64_t> BytesRead() const {
    if (!shared_) return std::nullopt;
#ifdef _WIN32
    LARGE_INTEGER at{};
    if (!SetFilePointerEx(reinterpret_cast<HANDLE>(shared_.Get()), LARGE_INTEGER{}, &at, FILE_CURRENT)) return std::nullopt;
    return static_cast<std::uint64_t>(at.QuadPart);
#else
    const off_t at = lseek(static_cast<int>(shared_.Get()), 0, SEEK_CUR);
    if (at < 0) return std::nullopt;
    return static_cast<std::uint64_t>(at);
#endif
  }

 private:
  static os::File Duplicate(const os::File& file) {
#ifdef _WIN32
    HANDLE copy = INVALID_HANDLE_VALUE;
    if (!DuplicateHandle(GetCurrentProcess(), reinterpret_cast<HANDLE>(file.Get()), GetCurrentProcess(), &copy, 0,
                         FALSE, DUPLICATE_SAME_ACCESS))
      return os::File();
    return os::File(reinterpret_cast<os::File::Native>(copy));
#else
    return os::File(dup(static_cast<int>(file.Get())));
#endif
  }

  os::File shared_;
};

}  // namespace files_test
