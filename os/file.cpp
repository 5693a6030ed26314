// Portable only. What an open file's owner does the same on every system.
#include "os/file.h"

namespace os {

File& File::operator=(File&& other) noexcept {
  if (this != &other) {
    Close();
    native_ = other.native_;
    other.native_ = Invalid;
  }
  return *this;
}

}  // namespace os
