// Null backend only. The message loop: no window events, only painting, waitables and timers.
#pragma once

#include <functional>

namespace platform::null {

// Paints what is pending, then waits for the waitables and the nearest timer and serves them,
// until `done` answers true. Throws Exception when the wait fails, or when nothing is left that
// could ever make `done` true (no timer armed, nothing to wait on).
void RunMessageLoop(const std::function<bool()>& done);

}  // namespace platform::null
