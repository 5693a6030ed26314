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

void TTimer::SetInterval(std::chrono::milliseconds interval) {
  interval_ = interval;
  Rearm();
}

void TTimer::SetEnabled(bool enabled) {
  if (enabled == enabled_) return;
  enabled_ = enabled;
  Rearm();
}

bool TTimer::Armed() const { return enabled_ && interval_.count() > 0 && OnTimer; }

void TTimer::Rearm() { due_ = Clock::now() + interval_; }

void TTimer::Fire(Clock::time_point now) {
  // Re-armed before the handler runs, so a handler that switches the timer off and on again
  // gets a full interval.
  due_ = due_ + interval_ > now ? due_ + interval_ : now + interval_;
  OnTimer(this);
}

std::optional<TTimer::Clock::time_point> NextTimerDue() {
  std::optional<TTimer::Clock::time_point> next;
  for (const TTimer* timer : AllTimers())
    if (timer->Armed() && (!next || timer->Due() < *next)) next = timer->Due();
  return next;
}

void FireDueTimers(TTimer::Clock::time_point now) {
  // A handler may switch timers or destroy them: pick one due timer at a time from a fresh list.
  std::vector<TTimer*> due;
  for (TTimer* timer : AllTimers())
    if (timer->Armed() && timer->Due() <= now) due.push_back(timer);
  for (TTimer* timer : due) {
    const auto& timers = AllTimers();
    if (std::find(timers.begin(), timers.end(), timer) == timers.end() || !timer->Armed()) continue;
    timer->Fire(now);
  }
}

}  // namespace platform
