// Portable only. The directory part of a path, by the running system's delimiters.
#include "os/path.h"

namespace os {

std::string ExtractFilePath(const std::string& path) {
  const std::size_t last = path.find_last_of(PathDelimiters);
  return last == std::string::npos ? std::string() : path.substr(0, last + 1);
}

}  // namespace os
