// Null backend only. Waiting on the waitables with the nearest timer's deadline as the timeout,
// through the operating system's own wait.
#include "platform/null/message_loop.h"

#include <algorithm>
#include <chrono>
#include <optional>

#include "os/wait.h"
#include "platform/null/form_window.h"
#include "platform/sysutils.h"
#include "platform/timer.h"
#include "platform/waitable.h"

namespace platform::null {

void RunMessageLoop(const std::function<bool()>& done) {
  while (!done()) {
    FormWindow::PaintAll();
    const auto due = NextTimerDue();
    const std::vector<Waitable::Handle> handles = WaitHandles();
    if (!due && handles.empty()) throw Exception("Nothing is left to wait for");
    std::optional<std::chrono::milliseconds> timeout;
    if (due) {
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(*due - TTimer::Clock::now());
      timeout = std::max(left, std::chrono::milliseconds(0));
    }
    const auto ready = os::WaitForHandles(handles, timeout);
    if (!ready) throw Exception("Cannot wait for messages");
    for (const Waitable::Handle handle : *ready) {
      Signal(handle);
      if (done()) return;
    }
    FireDueTimers(TTimer::Clock::now());
  }
}

}  // namespace platform::null
