// Windows only. The one message loop: window messages, waitables and timers, on one thread.
#pragma once

#include <functional>

namespace platform::win32 {

// Settles the forms' controls, then waits for messages, the waitables' objects and the nearest
// timer, and serves them until `done` answers true. Throws Exception when the wait fails or a
// timer cannot be set; an exception a window procedure kept comes out here too.
void RunMessageLoop(const std::function<bool()>& done);

}  // namespace platform::win32
