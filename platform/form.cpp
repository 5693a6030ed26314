// Portable only. TForm's bookkeeping: its bounds, its controls, showing and closing; the backend's
// window does the drawing.
#include "platform/form.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "platform/application.h"
#include "platform/backend.h"

namespace platform {

TRect CentreOn(const TRect& screen, int width, int height) {
  int left = screen.Left + (screen.Width - width) / 2;
  int top = screen.Top + (screen.Height - height) / 2;
  if (left < screen.Left) left = screen.Left;
  if (top < screen.Top) top = screen.Top;
  return {left, top, width, height};
}

TForm::TForm(TComponent* owner)
    : TComponent(owner), scaleFactor_(std::max(1.0, backend::PrimaryScreenPixelsPerInch() / 96.0)) {}

int TForm::ScaleValue(int designed) const {
  return static_cast<int>(std::lround(designed * scaleFactor_));
}

// The window goes first; then the controls, which unregister themselves from this form.
TForm::~TForm() {
  window_.reset();
  DestroyComponents();
}

void TForm::SetLeft(int value) { SetBounds(value, top_, width_, height_); }
void TForm::SetTop(int value) { SetBounds(left_, value, width_, height_); }
void TForm::SetWidth(int value) { SetBounds(left_, top_, value, height_); }
void TForm::SetHeight(int value) { SetBounds(left_, top_, width_, value); }

void TForm::SetBounds(int left, int top, int width, int height) {
  const bool resized = width != width_ || height != height_;
  left_ = left;
  top_ = top;
  width_ = width;
  height_ = height;
  if (!window_) return;
  window_->Place({left_, top_, width_, height_});
  if (resized) InvalidateAll();
}

void TForm::Show() {
  // The application's title names the window on the desktop; the form's own caption is never seen.
  if (!window_) {
    window_ = backend::CreateFormWindow(*this, Application ? Application->Title : Caption);
    if (givesWayTo_ != 0) window_->StepAsideFor(givesWayTo_);
  }
  // Centred once, with the size the form has when it first shows.
  if (!positioned_ && Position == poScreenCenter) {
    const TRect centred = CentreOn(backend::PrimaryScreenBounds(), width_, height_);
    left_ = centred.Left;
    top_ = centred.Top;
  }
  positioned_ = true;
  window_->Place({left_, top_, width_, height_});
  InvalidateAll();
  window_->Map();
  visible_ = true;
}

void TForm::StepAsideFor(os::ProcessId program) {
  if (givesWayTo_ != 0 || program == 0) return;
  givesWayTo_ = program;
  if (window_) window_->StepAsideFor(program);
}

void TForm::Close() {
  if (window_) window_->Unmap();
  visible_ = false;
  if (Application && Application->MainForm() == this) Application->Terminate();
}

void TForm::InvalidateControls(const TRect& area) {
  if (settling_)
    settled_ = Union(settled_, area);
  else if (window_)
    window_->Invalidate(area);
}

void TForm::InvalidateAll() { InvalidateControls({0, 0, width_, height_}); }

TRect TForm::SettleControls() {
  settling_ = true;
  for (TControl* control : controls_) control->AdjustBounds();
  settling_ = false;
  return std::exchange(settled_, TRect{});
}

void TForm::RemoveControl(TControl* control) {
  controls_.erase(std::remove(controls_.begin(), controls_.end(), control), controls_.end());
}

void TForm::DoActivate() {
  if (OnActivate) OnActivate(this);
}

void TForm::DoClose() { Close(); }

}  // namespace platform
