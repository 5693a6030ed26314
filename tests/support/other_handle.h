// Test support, Windows only. A second handle on a file, standing in for another process: Windows
// enforces share modes between the handles of one process just as between processes, and so does
// Wine.
#pragma once

#include <windows.h>

#include <string>

namespace testsupport {

// Holds `name` open with `access` and `share` until it goes; the file must exist.
class OtherHandle {
 public:
  OtherHandle(const std::string& name, DWORD access, DWORD share)
      : handle_(CreateFileA(name.c_str(), access, share, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr)) {}
  ~OtherHandle() {
    if (*this) CloseHandle(handle_);
  }
  OtherHandle(const OtherHandle&) = delete;
  OtherHandle& operator=(const OtherHandle&) = delete;

  explicit operator bool() const { return handle_ != INVALID_HANDLE_VALUE; }

 private:
  HANDLE handle_;
};

constexpr DWORD ShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// Whether another handle could open `name` with `access` now, itself sharing everything.
inline bool OthersMayOpen(const std::string& name, DWORD access) {
  return static_cast<bool>(OtherHandle(name, access, ShareAll));
}

}  // namespace testsupport
