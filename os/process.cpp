// Portable only. Handing a started program's handle on.
#include "os/process.h"

#include <utility>

namespace os {

Process::Process(Process&& other) noexcept
    : id_(std::exchange(other.id_, Invalid)), wait_(std::exchange(other.wait_, Invalid)), end_(other.end_) {}

Process& Process::operator=(Process&& other) noexcept {
  if (this != &other) {
    Release();
    id_ = std::exchange(other.id_, Invalid);
    wait_ = std::exchange(other.wait_, Invalid);
    end_ = other.end_;
  }
  return *this;
}

}  // namespace os
