// X11 only. The one message loop: X events, deferred painting, waitables and timers, on one thread.
#pragma once

#include <X11/Xlib.h>

#include <functional>

namespace platform::x11 {

class EventTarget {
 public:
  virtual ~EventTarget() = default;
  virtual void HandleEvent(const XEvent& event) = 0;
  // Draws what events and property changes have left to draw; runs before the loop sleeps.
  virtual void PaintPending() = 0;
};

void Register(Window window, EventTarget* target);
void Unregister(Window window);

// Handles events until `done` answers true. Timers fire and waitables are served only when
// `withTimers` is set: a modal box's loop leaves them waiting. Throws Exception when poll() fails.
void RunUntil(const std::function<bool()>& done, bool withTimers);

}  // namespace platform::x11
