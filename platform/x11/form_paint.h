// X11 only. Drawing a form's pieces into its window: pictures straight from the bitmaps' memory,
// the labels' band composed off screen.
#pragma once

#include <X11/Xlib.h>

#include "platform/classes.h"

namespace platform {
class TForm;
}

namespace platform::x11 {

// Pictures are sent straight from the bitmaps' memory to the window (the first frame's from the
// file, through one strip), so the server never holds a picture-sized copy; labels are drawn over
// their part of the pictures off screen and copied in whole, so a caption change never flickers.
class FormPaint {
 public:
  FormPaint(TForm& form, Display* display, Window window, GC gc)
      : form_(form), display_(display), window_(window), gc_(gc) {}

  // Draws `dirty` (window coordinates, within `bounds`) and whatever settling the form's labels
  // moves, and leaves `dirty` empty.
  void Paint(TRect& dirty, const TRect& bounds);

 private:
  // `once`: the first frame's, whose rows not yet read are only looked at (TBitmap::RowsOnce).
  void PaintPictures(Drawable target, const TRect& area, int originX, int originY, bool once = false);
  void PaintBand(const TRect& band);
  bool PaintBandHere(const TRect& band);

  TForm& form_;
  Display* display_;
  Window window_;
  GC gc_;
  bool labelsDrawn_ = false;  // once, after the first frame's pictures
};

}  // namespace platform::x11
