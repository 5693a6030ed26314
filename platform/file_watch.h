// Portable only. TFileWatch: change notices for one file of the current directory, delivered by
// the message loop as an event.
#pragma once

#include <chrono>
#include <string>

#include "os/directory_watch.h"
#include "platform/classes.h"
#include "platform/timer.h"
#include "platform/waitable.h"

namespace platform {

// OnChange runs when the file was closed after a write, renamed onto, deleted, renamed away or
// had its attributes changed (see os::DirectoryWatch for what counts). A storm of notices is
// coalesced: OnChange runs at most once per HoldOff, the last notice of a burst never lost.
// Where the file system gives no notices there are none, and the owner's own polling is all.
class TFileWatch : public TComponent, private Waitable {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr std::chrono::milliseconds HoldOff{1};

  explicit TFileWatch(TComponent* owner);
  ~TFileWatch() override;

  // Starts watching `name` afresh: changes before this are not reported.
  void Watch(const std::string& name);
  bool Watching() const { return static_cast<bool>(watch_); }

  // While disabled, changes are remembered, and enabling reports them.
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool enabled);

  // Takes the notices that have come by now. Called right after the owner's own access to the
  // file, it spares the loop a wake-up for that access's notices, which are no change.
  void TakeNotices() { Signalled(); }

  TNotifyEvent OnChange;

 private:
  Handle WaitHandle() const override;
  void Signalled() override;
  void ChangeSeen();
  void Deliver();

  os::DirectoryWatch watch_;
  bool enabled_ = true;
  bool pending_ = false;
  Clock::time_point lastDelivered_{};
  TTimer* holdOff_;
};

}  // namespace platform
