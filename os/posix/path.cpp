// POSIX (Linux) only. Where the running executable lives.
#include "os/path.h"

#include <unistd.h>

namespace os {

const char* const PathDelimiters = "/";

std::string ExecutablePath() {
  // /proc/self/exe names the file that was executed, whatever argv[0] or the current directory say.
  std::string path(4096, '\0');
  for (;;) {
    const ssize_t n = readlink("/proc/self/exe", path.data(), path.size());
    if (n < 0) return std::string();
    if (static_cast<std::size_t>(n) < path.size()) {
      path.resize(static_cast<std::size_t>(n));
      return path;
    }
    path.resize(path.size() * 2);
  }
}

}  // namespace os
