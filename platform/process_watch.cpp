// Portable only. One program's end, waited for with the other handles of the message loop.
#include "platform/process_watch.h"

#include <utility>

namespace platform {

TProcessWatch::TProcessWatch(TComponent* owner, os::Process process)
    : TComponent(owner), process_(std::move(process)) {
  if (process_.WaitHandle() == os::Process::Invalid) AskFromTimeToTime();
}

TProcessWatch::~TProcessWatch() { DestroyComponents(); }

void TProcessWatch::AskFromTimeToTime() {
  if (check_) return;
  check_ = new TTimer(this);
  check_->SetInterval(CheckInterval);
  check_->OnTimer = [this](TObject*) { Signalled(); };
}

Waitable::Handle TProcessWatch::WaitHandle() const { return reported_ || check_ ? NoHandle : process_.WaitHandle(); }

void TProcessWatch::Signalled() {
  if (reported_) return;
  const auto end = process_.Ended();
  if (!end) {
    // Ready, yet not ended as far as we may know: a tracer (a debugger, strace) holds the
    // program's end until it lets go. The handle would stay ready and spin the loop.
    if (!check_) AskFromTimeToTime();
    return;
  }
  reported_ = true;
  if (check_) check_->SetEnabled(false);
  if (OnEnded) OnEnded(this, *end);
}

}  // namespace platform
