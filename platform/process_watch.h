// Portable only. TProcessWatch: tells when a started program ends, through the message loop.
#pragma once

#include <functional>

#include "os/process.h"
#include "platform/classes.h"
#include "platform/timer.h"
#include "platform/waitable.h"

namespace platform {

using TProcessEndEvent = std::function<void(TObject* sender, const os::ProcessEnd& end)>;

// OnEnded runs once, when the program has ended. Where the system gives nothing to wait on, or
// its handle turns ready before the end can be collected, the watch asks every CheckInterval.
class TProcessWatch : public TComponent, private Waitable {
 public:
  static constexpr std::chrono::milliseconds CheckInterval{100};

  TProcessWatch(TComponent* owner, os::Process process);
  ~TProcessWatch() override;

  TProcessEndEvent OnEnded;

 private:
  Handle WaitHandle() const override;
  void Signalled() override;
  void AskFromTimeToTime();

  os::Process process_;
  bool reported_ = false;
  TTimer* check_ = nullptr;
};

}  // namespace platform
