// Portable only. TTimer: a tick every Interval milliseconds, delivered by the message loop.
#pragma once

#include <chrono>
#include <optional>

#include "platform/classes.h"

namespace platform {

class TTimer : public TComponent {
 public:
  explicit TTimer(TComponent* owner);
  ~TTimer() override;

  unsigned Interval() const { return interval_; }
  void SetInterval(unsigned milliseconds);
  bool Enabled() const { return enabled_; }
  // Switching on (or changing the interval) starts a full interval from now.
  void SetEnabled(bool enabled);
  TNotifyEvent OnTimer;

 private:
  friend class TimerQueue;
  void Rearm();

  unsigned interval_ = 1000;
  bool enabled_ = true;
  std::chrono::steady_clock::time_point due_;
};

// The message loop's view of all timers. Ticks never overlap: a tick that runs long makes the
// next one due a full interval after it, not a burst of missed ones.
class TimerQueue {
 public:
  static std::optional<std::chrono::steady_clock::time_point> NextDue();
  static void FireDue(std::chrono::steady_clock::time_point now);
};

}  // namespace platform
