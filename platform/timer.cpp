// Portable only. Timers kept as deadlines; the message loop sleeps until the nearest one.
#include "platform/timer.h"

#include <algorithm>
#include <vector>

namespace platform {
namespace {

std::vector<TTimer*>& AllTimers() {
  static std::vector<TTimer*> timers;
  return timers;
}

}  // namespace

TTimer::TTimer(TComponent* owner) : TComponent(owner) {
  AllTimers().push_back(this);
  Rearm();
}

TTimer::~TTimer() {
  auto& timers = AllTimers();
  timers.erase(std::remove(timers.begin(), timers.end(), this), timers.end());
}

void TTimer::SetInterval(unsigned milliseconds) {
  interval_ = milliseconds;
  Rearm();
}

void TTimer::SetEnabled(bool enabled) {
  if (enabled == enabled_) return;
  enabled_ = enabled;
  Rearm();
}

void TTimer::Rearm() { due_ = std::chrono::steady_clock::now() + std::chrono::milliseconds(interval_); }

std::optional<std::chrono::steady_clock::time_point> TimerQueue::NextDue() {
  std::optional<std::chrono::steady_clock::time_point> next;
  for (const TTimer* timer : AllTimers())
    if (timer->enabled_ && timer->interval_ > 0 && timer->OnTimer && (!next || timer->due_ < *next))
      next = timer->due_;
  return next;
}

void TimerQueue::FireDue(std::chrono::steady_clock::time_point now) {
  // A handler may switch timers or destroy them: pick one due timer at a time from a fresh list.
  std::vector<TTimer*> due;
  for (TTimer* timer : AllTimers())
    if (timer->enabled_ && timer->interval_ > 0 && timer->OnTimer && timer->due_ <= now)
      due.push_back(timer);
  for (TTimer* timer : due) {
    const auto& timers = AllTimers();
    if (std::find(timers.begin(), timers.end(), timer) == timers.end() || !timer->enabled_) continue;
    // Re-armed before the handler runs, so a handler that switches the timer off and on again
    // gets a full interval.
    const auto interval = std::chrono::milliseconds(timer->interval_);
    timer->due_ = timer->due_ + interval > now ? timer->due_ + interval : now + interval;
    timer->OnTimer(timer);
  }
}

}  // namespace platform
