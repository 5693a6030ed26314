// Portable only. Notices taken from the system as they come, handed on at most once per hold-off.
#include "platform/file_watch.h"

namespace platform {

TFileWatch::TFileWatch(TComponent* owner) : TComponent(owner), holdOff_(new TTimer(this)) {
  holdOff_->SetEnabled(false);
  holdOff_->SetInterval(HoldOff);
  holdOff_->OnTimer = [this](TObject*) {
    holdOff_->SetEnabled(false);
    Deliver();
  };
}

TFileWatch::~TFileWatch() { DestroyComponents(); }

void TFileWatch::Watch(const std::string& name) {
  watch_ = os::DirectoryWatch(name);
  pending_ = false;
  holdOff_->SetEnabled(false);
}

void TFileWatch::SetEnabled(bool enabled) {
  enabled_ = enabled;
  // What was remembered meanwhile is reported by the loop, not from inside this call.
  holdOff_->SetEnabled(enabled && pending_);
}

Waitable::Handle TFileWatch::WaitHandle() const { return watch_ ? watch_.Handle() : NoHandle; }

void TFileWatch::Signalled() {
  if (watch_.TakeChanges()) ChangeSeen();
}

void TFileWatch::ChangeSeen() {
  pending_ = true;
  if (!enabled_ || holdOff_->Enabled()) return;  // reported when enabled, or when the hold-off ends
  if (Clock::now() - lastDelivered_ >= HoldOff) {
    Deliver();
  } else {
    holdOff_->SetEnabled(true);
  }
}

void TFileWatch::Deliver() {
  if (!pending_ || !enabled_) return;
  pending_ = false;
  lastDelivered_ = Clock::now();
  if (OnChange) OnChange(this);
}

}  // namespace platform
