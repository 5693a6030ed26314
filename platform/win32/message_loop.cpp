// Windows only. The message loop: window messages, the waitables' objects, and the timers' ticks
// from one thread timer set to the nearest deadline.
#include "platform/win32/message_loop.h"

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <vector>

#include "platform/sysutils.h"
#include "platform/timer.h"
#include "platform/waitable.h"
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

void RunMessageLoop(const std::function<bool()>& done) {
  TickTimer timer;
  bool rang = false;
  while (!done()) {
    FormWindow::SettleControls();
    FormWindow::LookForProgramWindows();
    timer.Arm(NextTimerDue(), rang);
    rang = false;
    std::vector<HANDLE> objects;
    for (const Waitable::Handle handle : WaitHandles()) objects.push_back(reinterpret_cast<HANDLE>(handle));
    // MsgWaitForMultipleObjects holds at most MAXIMUM_WAIT_OBJECTS - 1 objects beside the queue.
    if (objects.size() >= MAXIMUM_WAIT_OBJECTS) objects.resize(MAXIMUM_WAIT_OBJECTS - 1);
    // MWMO_INPUTAVAILABLE: messages already in the queue end the wait too, not only new ones.
    // Until a message or an object, or until a raise that stepping aside has put off is due.
    const DWORD woke = MsgWaitForMultipleObjectsEx(static_cast<DWORD>(objects.size()), objects.data(),
                                                   FormWindow::MillisecondsToNextRaise(), QS_ALLINPUT,
                                                   MWMO_INPUTAVAILABLE);
    if (woke == WAIT_FAILED) throw Exception("Cannot wait for messages");
    if (woke == WAIT_TIMEOUT) continue;
    if (woke >= WAIT_OBJECT_0 && woke < WAIT_OBJECT_0 + objects.size()) {
      Signal(reinterpret_cast<Waitable::Handle>(objects[woke - WAIT_OBJECT_0]));
      RethrowCallbackError();
      continue;
    }
    MSG message;
    while (!done() && PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      // WM_QUIT: there is nothing more to handle.
      if (message.message == WM_QUIT) return;
      if (timer.Rang(message)) {
        rang = true;
        FireDueTimers(TTimer::Clock::now());
      } else {
        TranslateMessage(&message);
        DispatchMessageW(&message);
        RethrowCallbackError();
      }
    }
  }
}

}  // namespace platform::win32
