// X11 only. The X window behind a TForm.
#pragma once

#include <X11/Xlib.h>

#include "platform/classes.h"
#include "platform/x11/event_loop.h"

namespace platform {

class TForm;

// The form's pictures are composed once into a server-side pixmap that is also the window's
// background, so the server paints them at map time without waiting for us; labels are drawn
// over a copy of that layer off screen and copied in whole, so a caption change never flickers.
class FormWindow : public x11::EventTarget {
 public:
  FormWindow(TForm& form, Display* display);
  ~FormWindow() override;

  // Size and position, also given as the window manager's hints so that it keeps them.
  void Place(const TRect& bounds);
  void Map();
  void Unmap();
  void Invalidate(const TRect& area);
  void InvalidateBackground();

  void HandleEvent(const XEvent& event) override;
  void PaintPending() override;

 private:
  void SetProperties();
  // What the labels cover of `area`: the rest the server draws from the window's background.
  void InvalidateLabels(const TRect& area);
  void BuildBackground();
  void PaintArea(const TRect& area);

  TForm& form_;
  Display* display_;
  Window window_;
  Pixmap background_ = None;
  GC gc_;
  TRect bounds_;
  TRect dirty_;
  bool backgroundStale_ = true;
  bool mapped_ = false;
};

}  // namespace platform
