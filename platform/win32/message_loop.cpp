// Windows only. The message loop: window messages, and the timers' ticks from one thread timer
// set to the nearest deadline.
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <optional>

#include "platform/backend.h"
#include "platform/sysutils.h"
#include "platform/timer.h"
#include "platform/win32/callback_errors.h"
#include "platform/win32/form_window.h"

namespace platform::win32 {
namespace {

using Clock = TTimer::Clock;

// One thread timer (no window, no callback) stands for all timers. Its WM_TIMER reaches only
// this loop: a modal loop such as a message box's dispatches it to nobody, so ticks wait while
// a box is up, as they must.
class TickTimer {
 public:
  TickTimer() = default;
  ~TickTimer() {
    if (id_) KillTimer(nullptr, id_);
  }
  TickTimer(const TickTimer&) = delete;
  TickTimer& operator=(const TickTimer&) = delete;

  // Set to ring when the nearest timer is due, or stopped when none is armed. Setting the
  // system timer again restarts its count, so it is only done when the deadline moved or the
  // timer just rang (it repeats at the period it was given, which may no longer be right).
  void Arm(std::optional<Clock::time_point> due, bool rang) {
    if (due == armedFor_ && !rang) return;
    armedFor_ = due;
    if (!due) {
      // KillTimer: stops it; WM_TIMER messages already queued are left, and find nothing due.
      if (id_) KillTimer(nullptr, id_);
      id_ = 0;
      return;
    }
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(*due - Clock::now()).count();
    const auto delay = static_cast<UINT>(
        std::clamp<long long>(left, USER_TIMER_MINIMUM, USER_TIMER_MAXIMUM));
    // SetTimer without a window: a new timer's id is returned; given the id of an existing one,
    // that one is set again. Zero on failure: then no tick would ever come, and the splash would
    // stay over its target for good.
    id_ = SetTimer(nullptr, id_, delay, nullptr);
    if (!id_) throw Exception("Cannot set a timer");
  }

  bool Rang(const MSG& message) const {
    return message.message == WM_TIMER && message.hwnd == nullptr && id_ != 0 && message.wParam == id_;
  }

 private:
  UINT_PTR id_ = 0;
  std::optional<Clock::time_point> armedFor_;
};

}  // namespace
}  // namespace platform::win32

namespace platform::backend {

void RunMessageLoop(const std::function<bool()>& done) {
  win32::TickTimer timer;
  bool rang = false;
  while (!done()) {
    win32::FormWindow::SettleControls();
    timer.Arm(NextTimerDue(), rang);
    MSG message;
    // GetMessage: zero for WM_QUIT, -1 on failure; either way there is nothing more to handle.
    const BOOL got = GetMessageW(&message, nullptr, 0, 0);
    if (got == 0 || got == -1) return;
    rang = timer.Rang(message);
    if (rang) {
      FireDueTimers(TTimer::Clock::now());
    } else {
      TranslateMessage(&message);
      DispatchMessageW(&message);
      win32::RethrowCallbackError();
    }
  }
}

}  // namespace platform::backend
