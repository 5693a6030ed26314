// Portable only. TTimer: a tick every Interval, delivered by the message loop.
#pragma once

#include <chrono>
#include <optional>

#include "platform/classes.h"

namespace platform {

class TTimer : public TComponent {
 public:
  using Clock = std::chrono::steady_clock;

  explicit TTimer(TComponent* owner);
  ~TTimer() override;

  std::chrono::milliseconds Interval() const { return interval_; }
  void SetInterval(std::chrono::milliseconds interval);
  bool Enabled() const { return enabled_; }
  // Switching on (or changing the interval) starts a full interval from now.
  void SetEnabled(bool enabled);
  TNotifyEvent OnTimer;

  // Whether it will tick at all: enabled, with an interval and a handler.
  bool Armed() const;
  Clock::time_point Due() const { return due_; }
  // Runs the handler, the next tick due a full interval after the later of its due time and now.
  void Fire(Clock::time_point now);

 private:
  void Rearm();

  std::chrono::milliseconds interval_{1000};
  bool enabled_ = true;
  Clock::time_point due_;
};

// What the message loop asks of all timers. Ticks never overlap: a tick that runs long makes the
// next one due a full interval after it, not a burst of missed ones.
std::optional<TTimer::Clock::time_point> NextTimerDue();
void FireDueTimers(TTimer::Clock::time_point now);

}  // namespace platform
