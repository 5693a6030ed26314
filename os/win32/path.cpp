// Windows only. Where the running executable lives, and what ends a directory part there.
#include "os/path.h"

#include <windows.h>

namespace os {

const char* const PathDelimiters = "\\:";

std::string ExecutablePath() {
  std::string path(MAX_PATH, '\0');
  for (;;) {
    // GetModuleFileNameA: the length without the terminating zero when the path fits; exactly
    // the buffer's size when it was cut short; zero on failure.
    const DWORD n = GetModuleFileNameA(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (n == 0) return std::string();
    if (n < path.size()) {
      path.resize(n);
      return path;
    }
    path.resize(path.size() * 2);
  }
}

}  // namespace os
