// X11 only. TForm's behaviour over its X window.
#include "platform/form.h"

#include <algorithm>

#include "platform/application.h"
#include "platform/x11/form_window.h"
#include "platform/x11/primary_output.h"
#include "platform/x11/x11_display.h"

namespace platform {

// Keeps a form's position, size and visibility, and passes them to its FormWindow, which is made
// on the first Show once there is a display connection. The setters store the value and re-place
// the window only if it already exists, so a form sized before showing is placed by Show.
// Invalidation and closing likewise reach the window only when there is one.
TForm::TForm(TComponent* owner) : TComponent(owner) {}

// The window goes first; then the controls, which unregister themselves from this form.
TForm::~TForm() {
  window_.reset();
  DestroyComponents();
}

void TForm::SetLeft(int value) {
  left_ = value;
  PlaceWindow();
}

void TForm::SetTop(int value) {
  top_ = value;
  PlaceWindow();
}

void TForm::SetWidth(int value) {
  width_ = value;
  PlaceWindow();
}

void TForm::SetHeight(int value) {
  height_ = value;
  PlaceWindow();
}

void TForm::PlaceWindow() {
  if (window_) window_->Place({left_, top_, width_, height_});
}

void TForm::Show() {
  Display* display = x11::Connection();
  // Without a display the form's state is left untouched.
  if (!display) return;
  if (!window_) window_ = std::make_unique<FormWindow>(*this, display);
  // Centred once, with the size the form has when it first shows.
  if (!positioned_ && Position == poScreenCenter) {
    const TRect centred = x11::CentreOn(x11::PrimaryOutputBounds(display), width_, height_);
    left_ = centred.Left;
    top_ = centred.Top;
  }
  // Set even when not centred, so a later Show keeps left_ and top_ as they stand.
  positioned_ = true;
  window_->Place({left_, top_, width_, height_});
  // Map ignores a form of no size and a repeated call.
  window_->Map();
  visible_ = true;
}

void TForm::Close() {
  if (window_) window_->Unmap();
  visible_ = false;
  // Only closing the main form ends the application; any other form is hidden and keeps its
  // window.
  if (Application && Application->MainForm() == this) Application->Terminate();
}

void TForm::InvalidateControls(const TRect& area) {
  if (window_) window_->Invalidate(area);
}

void TForm::InvalidateBackground() {
  if (window_) window_->InvalidateBackground();
}

void TForm::RemoveControl(TControl* control) {
  // Drops every entry equal to `control`; one not listed leaves the list unchanged.
  controls_.erase(std::remove(controls_.begin(), controls_.end(), control), controls_.end());
}

void TForm::DoActivate() {
  if (OnActivate) OnActivate(this);
}

void TForm::DoClose() { Close(); }

}  // namespace platform
