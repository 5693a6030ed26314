// X11 only. Waiting on the X connection and the waitables' descriptors, with the nearest timer's
// deadline as the timeout.
#include "platform/x11/message_loop.h"

#include <poll.h>

#include <cerrno>
#include <chrono>
#include <map>
#include <vector>

#include "platform/sysutils.h"
#include "platform/timer.h"
#include "platform/waitable.h"
#include "platform/x11/connection.h"

namespace platform::x11 {
namespace {

std::map<Window, EventTarget*>& Targets() {
  static std::map<Window, EventTarget*> targets;
  return targets;
}

void PaintAll() {
  // Painting never registers or unregisters a window, so the map is stable here.
  for (auto& [window, target] : Targets()) target->PaintPending();
}

int MillisecondsUntil(std::chrono::steady_clock::time_point due) {
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(due - std::chrono::steady_clock::now());
  return left.count() < 0 ? 0 : static_cast<int>(left.count());
}

}  // namespace

void Register(Window window, EventTarget* target) { Targets()[window] = target; }

void Unregister(Window window) { Targets().erase(window); }

void RunUntil(const std::function<bool()>& done, bool withTimers) {
  Display* display = Connection();
  // True after a wait that ended with nothing on the socket and timers that sent no request:
  // then nothing can have reached Xlib or the socket unseen by the next poll(), and an idle tick
  // skips the reads of the socket that XPending and XFlush make.
  bool quiet = false;
  while (!done()) {
    if (display) {
      // XPending flushes our requests and reads whatever the server has sent.
      while (!quiet && XPending(display) > 0) {
        XEvent event;
        XNextEvent(display, &event);
        auto found = Targets().find(event.xany.window);
        if (found != Targets().end()) found->second->HandleEvent(event);
        if (done()) return;
      }
      const unsigned long beforePaint = NextRequest(display);
      PaintAll();
      // XFlush also reads the socket; with nothing sent and nothing arrived it has no work.
      if (!quiet || NextRequest(display) != beforePaint) XFlush(display);
      // Painting may have read events (a round trip does, and so may a write that had to wait);
      // XFlush moves them from xcb into Xlib's queue, and anything still on the wire wakes
      // poll(). Looking only at the queue saves a read of the socket per tick.
      if (XEventsQueued(display, QueuedAlready) > 0) {
        quiet = false;
        continue;
      }
    }
    const auto due = withTimers ? NextTimerDue() : std::nullopt;
    // The connection first, then (outside a modal loop) each waitable's descriptor; a negative
    // descriptor is skipped by poll(), which keeps the connection's place without a display.
    std::vector<pollfd> waits{{display ? ConnectionNumber(display) : -1, POLLIN, 0}};
    if (withTimers) {
      for (const Waitable::Handle handle : WaitHandles()) waits.push_back({static_cast<int>(handle), POLLIN, 0});
    }
    const int ready = poll(waits.data(), waits.size(), due ? MillisecondsUntil(*due) : -1);
    // Returning would end the program as if it had finished; a failed wait is a failure.
    if (ready < 0 && errno != EINTR) throw Exception("Cannot wait for messages");
    const unsigned long sent = display ? NextRequest(display) : 0;
    if (ready > 0) {
      for (std::size_t i = 1; i < waits.size(); ++i) {
        if (waits[i].revents != 0) Signal(waits[i].fd);
        if (done()) return;
      }
    }
    if (withTimers) FireDueTimers(std::chrono::steady_clock::now());
    quiet = display && waits[0].revents == 0 && NextRequest(display) == sent;
  }
}

}  // namespace platform::x11
