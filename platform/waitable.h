// Portable only. System handles that the message loop waits on beside the window system's own:
// descriptors that turn readable on POSIX, objects that turn signalled on Windows. Like timers,
// they are served only by the main loop, never while a modal box is up.
#pragma once

#include <cstdint>
#include <vector>

namespace platform {

class Waitable {
 public:
  using Handle = std::intptr_t;
  static constexpr Handle NoHandle = -1;

  Waitable();
  virtual ~Waitable();
  Waitable(const Waitable&) = delete;
  Waitable& operator=(const Waitable&) = delete;

  // What to wait on now; NoHandle to be left out.
  virtual Handle WaitHandle() const = 0;
  // The handle is ready.
  virtual void Signalled() = 0;
};

// The handles to wait on, in registration order.
std::vector<Waitable::Handle> WaitHandles();
// Tells the waitable that owns `handle`, if it still exists, that it is ready: a handler may
// have destroyed it since the wait began.
void Signal(Waitable::Handle handle);

}  // namespace platform
