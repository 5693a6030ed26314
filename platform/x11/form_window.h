// X11 only. The X window behind a TForm.
#pragma once

#include <X11/Xlib.h>

#include "platform/backend.h"
#include "platform/classes.h"
#include "platform/x11/event_loop.h"

namespace platform {
class TForm;
}

namespace platform::x11 {

// Pictures are sent straight from the bitmaps' memory to the window, so the server never holds a
// picture-sized copy; labels are drawn over their part of the pictures off screen and copied in
// whole, so a caption change never flickers.
class FormWindow : public platform::FormWindow, public EventTarget {
 public:
  FormWindow(TForm& form, Display* display);
  ~FormWindow() override;

  // Size and position, also given as the window manager's hints so that it keeps them.
  void Place(const TRect& bounds) override;
  void Map() override;
  void Unmap() override;
  void Invalidate(const TRect& area) override;

  void HandleEvent(const XEvent& event) override;
  void PaintPending() override;

 private:
  void SetProperties();
  void PaintPictures(Drawable target, const TRect& area, int originX, int originY);
  void PaintBand(const TRect& band);

  TForm& form_;
  Display* display_;
  Window window_;
  GC gc_;
  TRect bounds_;
  TRect dirty_;
  bool mapped_ = false;
  bool labelsDrawn_ = false;  // once, after the first frame's pictures
};

}  // namespace platform::x11
