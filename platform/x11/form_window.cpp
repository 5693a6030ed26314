// X11 only. Creating, placing and painting a form's window.
#include "platform/x11/form_window.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/Xft/Xft.h>

#include <algorithm>
#include <vector>

#include "platform/application.h"
#include "platform/caption_text.h"
#include "platform/form.h"
#include "platform/form_layers.h"
#include "platform/label.h"
#include "platform/x11/colours.h"
#include "platform/x11/fonts.h"
#include "platform/x11/x11_display.h"

namespace platform::x11 {
namespace {

// 256 KB a strip of a picture sent to the server: one request each, about a socket buffer.
constexpr int kStripPixels = 64 * 1024;

// The server refuses windows and pixmaps of no size and coordinates past 16 bits.
int ServerSize(int value) { return std::clamp(value, 1, 32767); }

// The part of `part` below the rows `sent` covers, or all of it where they do not span it.
TRect NotSent(const TRect& part, const TRect& sent) {
  if (sent.Empty() || part.Left < sent.Left || part.Left + part.Width > sent.Left + sent.Width || part.Top < sent.Top)
    return part;
  const int top = std::max(part.Top, sent.Top + sent.Height);
  return {part.Left, top, part.Width, part.Top + part.Height - top};
}

bool IsDirectRgb(const Visual* visual, int depth) {
  return depth >= 24 && visual->red_mask == 0xFF0000 && visual->green_mask == 0x00FF00 &&
         visual->blue_mask == 0x0000FF;
}

// Sends the part of `bitmap` that `clip` (in bitmap coordinates) covers to `target` at x, y, a
// strip of rows at a time: the bitmap reads each strip from its file when first asked, so the
// server takes in one strip while the next is being decoded.
void PutBitmap(Display* display, Drawable target, GC gc, const TBitmap& bitmap, const TRect& clip,
               int x, int y) {
  const int screen = DefaultScreen(display);
  Visual* visual = DefaultVisual(display, screen);
  const int depth = DefaultDepth(display, screen);
  const int stripRows = std::max(1, kStripPixels / std::max(1, bitmap.Width()));
  XImage* image = XCreateImage(display, visual, depth, ZPixmap, 0, nullptr, bitmap.Width(),
                               std::min(stripRows, bitmap.Height()), 32, 0);
  if (!image) return;
  // On the usual 24-bit visual the bitmap's 0xAARRGGBB words are already the image's pixels, so
  // the bitmap is sent without a copy; the server ignores the alpha byte, just as the component
  // this stands in for draws 32-bit pictures without blending. The words are in host order; Xlib
  // swaps them if the server's differs.
  const bool direct = IsDirectRgb(visual, depth) && image->bits_per_pixel == 32 &&
                      image->bytes_per_line == bitmap.Width() * 4;
  std::vector<char> converted;
  if (direct) {
    const std::uint32_t probe = 1;
    image->byte_order = *reinterpret_cast<const unsigned char*>(&probe) ? LSBFirst : MSBFirst;
  } else {
    converted.resize(static_cast<std::size_t>(image->bytes_per_line) * static_cast<std::size_t>(image->height));
    image->data = converted.data();
  }
  for (int top = clip.Top; top < clip.Top + clip.Height; top += stripRows) {
    const int rows = std::min(stripRows, clip.Top + clip.Height - top);
    const std::uint32_t* pixels = bitmap.Rows(top, rows);
    if (direct) {
      image->data = reinterpret_cast<char*>(const_cast<std::uint32_t*>(pixels));
    } else {
      for (int row = 0; row < rows; ++row)
        for (int col = clip.Left; col < clip.Left + clip.Width; ++col)
          XPutPixel(image, col, row,
                    PixelOnVisual(display, visual, pixels[static_cast<std::size_t>(row) * bitmap.Width() + col]));
    }
    XPutImage(display, target, gc, image, clip.Left, 0, x, y + top - clip.Top, clip.Width, rows);
  }
  image->data = nullptr;  // not Xlib's to free
  XDestroyImage(image);
}

}  // namespace

FormWindow::FormWindow(TForm& form, Display* display) : form_(form), display_(display) {
  const int screen = DefaultScreen(display_);
  XSetWindowAttributes attributes{};
  // No background: the server would fill the window with it before our pictures arrive.
  attributes.background_pixmap = None;
  attributes.event_mask = ExposureMask | StructureNotifyMask | FocusChangeMask;
  attributes.bit_gravity = NorthWestGravity;
  window_ = XCreateWindow(display_, RootWindow(display_, screen), 0, 0, 1, 1, 0, CopyFromParent,
                          InputOutput, CopyFromParent, CWBackPixmap | CWEventMask | CWBitGravity,
                          &attributes);
  gc_ = XCreateGC(display_, window_, 0, nullptr);
  SetProperties();
  Register(window_, this);
}

FormWindow::~FormWindow() {
  Unregister(window_);
  XFreeGC(display_, gc_);
  XDestroyWindow(display_, window_);
}

void FormWindow::SetProperties() {
  const Atoms& atoms = GetAtoms();
  // The application's title names the window on the desktop; the form's own caption is never seen.
  const std::string& title = Application ? Application->Title : form_.Caption;
  // A normal window, so the taskbar lists it; the look of a borderless one comes from the
  // Motif hints, which window managers honour for undecorated windows.
  SetTopLevelProperties(window_, title.c_str(), atoms._NET_WM_WINDOW_TYPE_NORMAL);
  if (form_.BorderStyle == bsNone) {
    long motif[5] = {2 /* decorations field is set */, 0, 0 /* no decorations */, 0, 0};
    XChangeProperty(display_, window_, atoms._MOTIF_WM_HINTS, atoms._MOTIF_WM_HINTS, 32,
                    PropModeReplace, reinterpret_cast<unsigned char*>(motif), 5);
  }
  // The window manager reads _NET_WM_STATE only when the window is first mapped.
  if (form_.FormStyle == fsStayOnTop) {
    Atom above = atoms._NET_WM_STATE_ABOVE;
    XChangeProperty(display_, window_, atoms._NET_WM_STATE, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(&above), 1);
  }
}

void FormWindow::Place(const TRect& bounds) {
  bounds_ = bounds;
  const int width = ServerSize(bounds.Width), height = ServerSize(bounds.Height);
  XSizeHints hints{};
  hints.flags = USPosition | USSize | PPosition | PSize;
  hints.x = bounds.Left;
  hints.y = bounds.Top;
  hints.width = width;
  hints.height = height;
  if (form_.BorderStyle != bsSizeable) {
    hints.flags |= PMinSize | PMaxSize;
    hints.min_width = hints.max_width = width;
    hints.min_height = hints.max_height = height;
  }
  XSetWMNormalHints(display_, window_, &hints);
  XMoveResizeWindow(display_, window_, bounds.Left, bounds.Top, width, height);
}

void FormWindow::Map() {
  // Nothing of no size can be shown; the server would refuse it anyway.
  if (bounds_.Empty() || mapped_) return;
  XMapRaised(display_, window_);
  XFlush(display_);  // the server answers with an Expose, and the pictures go straight in
  mapped_ = true;
}

void FormWindow::Unmap() {
  if (!mapped_) return;
  XUnmapWindow(display_, window_);
  XFlush(display_);
  mapped_ = false;
}

void FormWindow::Invalidate(const TRect& area) {
  dirty_ = Union(dirty_, Intersection(area, {0, 0, bounds_.Width, bounds_.Height}));
}

void FormWindow::HandleEvent(const XEvent& event) {
  switch (event.type) {
    case Expose:
      Invalidate({event.xexpose.x, event.xexpose.y, event.xexpose.width, event.xexpose.height});
      break;
    case FocusIn:
      if (event.xfocus.detail != NotifyInferior && event.xfocus.detail != NotifyPointer)
        form_.DoActivate();
      break;
    case ClientMessage:
      if (static_cast<Atom>(event.xclient.data.l[0]) == GetAtoms().WM_DELETE_WINDOW)
        form_.DoClose();
      break;
    default:
      break;
  }
}

void FormWindow::PaintPending() {
  if (!mapped_) return;
  // Until the labels have been drawn once, what the window shows is not ours anyway: the pictures
  // go straight to it from the top, labels' places included, without waiting for the labels'
  // font, whose opening is the slowest step of the first frame. Once fontconfig is ready the
  // labels come at once, even while a large picture's lower rows are still to be sent. A label's
  // pixels are drawn once, picture and text together, or over rows that already hold the picture,
  // which its band only copies again: nothing flickers.
  TRect sent;
  if (!labelsDrawn_ && !dirty_.Empty()) {
    const TRect first = dirty_;
    // Four whole strips between looks at fontconfig.
    const int rows = 4 * std::max(1, kStripPixels / std::max(1, first.Width));
    sent = {first.Left, first.Top, first.Width, 0};
    while (sent.Height < first.Height && (sent.Height == 0 || !FontsReady())) {
      const int step = std::min(rows, first.Height - sent.Height);
      PaintPictures(window_, {first.Left, first.Top + sent.Height, first.Width, step}, 0, 0);
      sent.Height += step;
    }
    XFlush(display_);
  }
  // Settling a label's size may widen what must be drawn, so it happens before the area is taken.
  form_.AdjustControls();
  const TRect labels = LabelsBounds(form_);
  const TRect area = dirty_;
  dirty_ = {};
  if (area.Empty()) return;
  // Where labels are, pictures and text are put together off screen and copied in whole, so a
  // caption change never flickers. Everywhere else the pictures go straight to the window: at
  // first show that is nearly all of it, and the server needs no picture-sized pixmap.
  const TRect band = Intersection(area, labels);
  if (!band.Empty()) PaintBand(band);
  labelsDrawn_ = true;
  for (const TRect& part : Around(area, band)) {
    const TRect rest = NotSent(part, sent);
    if (!rest.Empty()) PaintPictures(window_, rest, 0, 0);
  }
}

// Draws what the form's pictures show of `area` (window coordinates) into `target`, whose origin
// lies at (originX, originY) in the window; the form's colour where no picture reaches.
void FormWindow::PaintPictures(Drawable target, const TRect& area, int originX, int originY) {
  const PictureCover cover = PicturesOver(form_, area);
  if (cover.fillFirst) {
    XSetForeground(display_, gc_, PixelOf(display_, form_.Color));
    XFillRectangle(display_, target, gc_, area.Left - originX, area.Top - originY, area.Width, area.Height);
  }
  for (const PicturePiece& piece : cover.pieces)
    PutBitmap(display_, target, gc_, *piece.bitmap, piece.source, piece.x - originX, piece.y - originY);
}

void FormWindow::PaintBand(const TRect& band) {
  const int screen = DefaultScreen(display_);
  Pixmap canvas = XCreatePixmap(display_, window_, band.Width, band.Height, DefaultDepth(display_, screen));
  PaintPictures(canvas, band, band.Left, band.Top);
  XftDraw* draw = XftDrawCreate(display_, canvas, DefaultVisual(display_, screen), DefaultColormap(display_, screen));
  for (TControl* control : form_.Controls()) {
    auto* label = dynamic_cast<TLabel*>(control);
    if (!label) continue;
    const TRect visible = Intersection(label->BoundsRect(), band);
    if (visible.Empty()) continue;
    if (!label->Transparent) {
      XSetForeground(display_, gc_, PixelOf(display_, form_.Color));
      XFillRectangle(display_, canvas, gc_, visible.Left - band.Left, visible.Top - band.Top,
                     visible.Width, visible.Height);
    }
    XftFont* font = FontFor(form_.Font);
    if (!font || !draw) continue;
    XRectangle clip{static_cast<short>(visible.Left - band.Left), static_cast<short>(visible.Top - band.Top),
                    static_cast<unsigned short>(visible.Width), static_cast<unsigned short>(visible.Height)};
    XftDrawSetClipRectangles(draw, 0, 0, &clip, 1);
    DrawLine(draw, font, form_.Font.Color, label->Left() - band.Left, label->Top() - band.Top,
                  ToDisplayText(label->Caption()), visible.Left + visible.Width - band.Left);
  }
  if (draw) XftDrawDestroy(draw);
  XCopyArea(display_, canvas, window_, gc_, 0, 0, band.Width, band.Height, band.Left, band.Top);
  XFreePixmap(display_, canvas);
}

}  // namespace platform::x11
