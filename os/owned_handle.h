// Portable interface, implemented in os/linux and os/win32. The one shape of everything os/
// holds from the system: a native value (a descriptor on Linux, a HANDLE on Windows) with exactly
// one owner, who gives it back when it goes.
#pragma once

#include <cstdint>
#include <utility>

namespace os {

// Gives `native` back to the system: close() on Linux, CloseHandle() on Windows. Nothing to
// report: every owner has finished with it by then.
void CloseNative(std::intptr_t native);

// Gives nothing back: for a value that names something without holding it, such as a child's
// process id on Linux.
inline void KeepNative(std::intptr_t) {}

// Owns one native value and hands it to `Release` when it goes or is reset. Moving hands it on
// and leaves the moved-from owner empty, so only the last owner releases it.
template <void (*Release)(std::intptr_t)>
class Owned {
 public:
  using Native = std::intptr_t;
  // No descriptor on Linux; INVALID_HANDLE_VALUE on Windows.
  static constexpr Native Invalid = -1;

  Owned() = default;
  explicit Owned(Native native) : native_(native) {}
  ~Owned() { Reset(); }
  Owned(Owned&& other) noexcept : native_(std::exchange(other.native_, Invalid)) {}
  Owned& operator=(Owned&& other) noexcept {
    if (this != &other) {
      Reset();
      native_ = std::exchange(other.native_, Invalid);
    }
    return *this;
  }
  Owned(const Owned&) = delete;
  Owned& operator=(const Owned&) = delete;

  explicit operator bool() const { return native_ != Invalid; }
  Native Get() const { return native_; }

  // Releases the value now; the owner is empty afterwards.
  void Reset() {
    if (native_ != Invalid) Release(native_);
    native_ = Invalid;
  }

 private:
  Native native_ = Invalid;
};

// What the system closes: a file, a pidfd or an inotify descriptor; a file, process or event handle.
using OwnedHandle = Owned<CloseNative>;

}  // namespace os
