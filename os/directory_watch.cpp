// Portable only. Handing a watch on; each system releases its own.
#include "os/directory_watch.h"

#include <utility>

namespace os {

DirectoryWatch::~DirectoryWatch() { Release(); }

DirectoryWatch::DirectoryWatch(DirectoryWatch&& other) noexcept
    : handle_(std::exchange(other.handle_, Invalid)), state_(std::exchange(other.state_, nullptr)) {}

DirectoryWatch& DirectoryWatch::operator=(DirectoryWatch&& other) noexcept {
  if (this != &other) {
    Release();
    handle_ = std::exchange(other.handle_, Invalid);
    state_ = std::exchange(other.state_, nullptr);
  }
  return *this;
}

}  // namespace os
