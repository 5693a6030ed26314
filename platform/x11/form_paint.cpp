// X11 only. Painting a form: its pictures a strip at a time, straight from the bitmaps' memory,
// and its labels' band composed off screen, in our own memory where it can be.
#include "platform/x11/form_paint.h"

#include <X11/Xft/Xft.h>

#include <algorithm>
#include <vector>

#include "platform/form.h"
#include "platform/form_layers.h"
#include "platform/x11/colours.h"
#include "platform/x11/fonts.h"

namespace platform::x11 {
namespace {

// 128 KB a strip of a picture sent to the server, one request each. The buffer a first frame
// decodes into stays small and is reused from strip to strip while the server reads the one
// before: strips of 256 KB sent a small picture later, and strips of 64 KB a wide one, whose
// strips were then a few rows each.
constexpr int StripPixels = 32 * 1024;

// The part of `part` below the rows `sent` covers, or all of it where they do not span it.
TRect NotSent(const TRect& part, const TRect& sent) {
  if (sent.Empty() || part.Left < sent.Left || part.Left + part.Width > sent.Left + sent.Width || part.Top < sent.Top)
    return part;
  const int top = std::max(part.Top, sent.Top + sent.Height);
  return {part.Left, top, part.Width, part.Top + part.Height - top};
}

// The byte order of this machine's words, in which the bitmaps' pixels are held.
int HostByteOrder() {
  const std::uint32_t probe = 1;
  return *reinterpret_cast<const unsigned char*>(&probe) ? LSBFirst : MSBFirst;
}

bool IsDirectRgb(const Visual* visual, int depth) {
  return depth >= 24 && visual->red_mask == 0xFF0000 && visual->green_mask == 0x00FF00 &&
         visual->blue_mask == 0x0000FF;
}

// Sends the part of `bitmap` that `clip` (in bitmap coordinates) covers to `target` at x, y, a
// strip of rows at a time: the bitmap reads each strip from its file when first asked, so the
// server takes in one strip while the next is being decoded. `once`: rows not yet read are looked
// at only (TBitmap::RowsOnce).
void PutBitmap(Display* display, Drawable target, GC gc, const TBitmap& bitmap, const TRect& clip,
               int x, int y, bool once) {
  Visual* visual = WindowVisualOf(display).Kind;
  const int depth = WindowVisualOf(display).Depth;
  const int stripRows = std::max(1, StripPixels / std::max(1, bitmap.Width()));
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
    image->byte_order = HostByteOrder();
  } else {
    converted.resize(static_cast<std::size_t>(image->bytes_per_line) * static_cast<std::size_t>(image->height));
    image->data = converted.data();
  }
  for (int top = clip.Top; top < clip.Top + clip.Height; top += stripRows) {
    const int rows = std::min(stripRows, clip.Top + clip.Height - top);
    const std::uint32_t* pixels = once ? bitmap.RowsOnce(top, rows) : bitmap.Rows(top, rows);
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

void FormPaint::Paint(TRect& dirty, const TRect& bounds) {
  // Until the labels have been drawn once, what the window shows is not ours anyway: the pictures
  // go straight to it from the top, labels' places included, without waiting for the labels'
  // font, whose opening is the slowest step of the first frame. Once fontconfig is ready the
  // labels come at once, even while a large picture's lower rows are still to be sent. A label's
  // pixels are drawn once, picture and text together, or over rows that already hold the picture,
  // which its band only copies again: nothing flickers.
  TRect sent;
  // The first frame's pictures are only looked at: taking a large picture's memory costs more
  // than decoding it, and on a virtual machine it holds up every other process meanwhile, the X
  // server's included. The rows are read to stay by the first later paint that needs them.
  const bool firstFrame = !labelsDrawn_;
  if (firstFrame && !dirty.Empty()) {
    const TRect first = dirty;
    // Four whole strips between looks at fontconfig.
    const int rows = 4 * std::max(1, StripPixels / std::max(1, first.Width));
    sent = {first.Left, first.Top, first.Width, 0};
    while (sent.Height < first.Height && (sent.Height == 0 || !FontsReady())) {
      const int step = std::min(rows, first.Height - sent.Height);
      PaintPictures(window_, {first.Left, first.Top + sent.Height, first.Width, step}, 0, 0, true);
      sent.Height += step;
    }
    XFlush(display_);
  }
  // Settling a label's size may widen what must be drawn, so it happens before the area is taken.
  dirty = Union(dirty, Intersection(form_.SettleControls(), bounds));
  const TRect labels = LabelsBounds(form_);
  const TRect area = dirty;
  dirty = {};
  if (area.Empty()) return;
  // Where labels are, pictures and text are put together off screen and copied in whole, so a
  // caption change never flickers. Everywhere else the pictures go straight to the window: at
  // first show that is nearly all of it, and the server needs no picture-sized pixmap.
  const TRect band = Intersection(area, labels);
  if (!band.Empty()) PaintBand(band);
  labelsDrawn_ = true;
  for (const TRect& part : Around(area, band)) {
    const TRect rest = NotSent(part, sent);
    if (!rest.Empty()) PaintPictures(window_, rest, 0, 0, firstFrame);
  }
  if (firstFrame) {
    // The frame goes out first: keeping its glyphs for the next start may write a file.
    XFlush(display_);
    KeepLabelGlyphs();
  }
}

// Draws what the form's pictures show of `area` (window coordinates) into `target`, whose origin
// lies at (originX, originY) in the window; the form's colour where no picture reaches.
void FormPaint::PaintPictures(Drawable target, const TRect& area, int originX, int originY, bool once) {
  const PictureCover cover = PicturesOver(form_, area);
  if (cover.FillFirst) {
    XSetForeground(display_, gc_, PixelOf(display_, form_.Color));
    XFillRectangle(display_, target, gc_, area.Left - originX, area.Top - originY, area.Width, area.Height);
  }
  for (const PicturePiece& piece : cover.Pieces)
    PutBitmap(display_, target, gc_, *piece.Bitmap, piece.Source, piece.X - originX, piece.Y - originY, once);
}

// Where the visual takes the bitmaps' words as they are and every label's font is one drawn here,
// the band is composed in our own memory and sent as one image: the server is asked nothing about
// fonts, and no pixmap is made. False, having drawn nothing, where that cannot be done.
bool FormPaint::PaintBandHere(const TRect& band) {
  const WindowVisual& visual = WindowVisualOf(display_);
  if (!IsDirectRgb(visual.Kind, visual.Depth)) return false;
  const std::vector<LabelPiece> labels = LabelsOver(form_, band);
  std::vector<ClientFont*> fonts;
  for (const LabelPiece& label : labels) {
    const TextFont font = LabelFontFor(*label.Font, *label.Text);
    if (!font.Client) return false;
    fonts.push_back(font.Client);
  }
  XImage* image = XCreateImage(display_, visual.Kind, visual.Depth, ZPixmap, 0, nullptr, band.Width, band.Height, 32, 0);
  if (!image) return false;
  if (image->bits_per_pixel != 32 || image->bytes_per_line != band.Width * 4) {
    XDestroyImage(image);
    return false;
  }
  const auto width = static_cast<std::size_t>(band.Width);
  std::vector<std::uint32_t> pixels(width * static_cast<std::size_t>(band.Height));
  const auto fill = [&](const TRect& area, std::uint32_t pixel) {
    const TRect part = Intersection(area, band);
    for (int y = part.Top; y < part.Top + part.Height; ++y)
      std::fill_n(pixels.begin() + static_cast<std::ptrdiff_t>((y - band.Top) * width + (part.Left - band.Left)),
                  part.Width, pixel);
  };
  const PictureCover cover = PicturesOver(form_, band);
  if (cover.FillFirst) fill(band, static_cast<std::uint32_t>(PixelOf(display_, form_.Color)));
  for (const PicturePiece& piece : cover.Pieces) {
    const std::uint32_t* rows = piece.Bitmap->Rows(piece.Source.Top, piece.Source.Height);
    for (int row = 0; row < piece.Source.Height; ++row)
      std::copy_n(rows + static_cast<std::size_t>(row) * piece.Bitmap->Width() + piece.Source.Left, piece.Source.Width,
                  pixels.begin() + static_cast<std::ptrdiff_t>((piece.Y + row - band.Top) * width + (piece.X - band.Left)));
  }
  const PixelBand target{pixels.data(), band.Width, band};
  for (std::size_t i = 0; i < labels.size(); ++i) {
    const LabelPiece& label = labels[i];
    if (label.Opaque) fill(label.Visible, static_cast<std::uint32_t>(PixelOf(display_, label.Background)));
    DrawLineHere(target, label.Visible, *fonts[i], label.Font->Color, label.X, label.Y, *label.Text,
                 label.Visible.Left + label.Visible.Width);
  }
  image->byte_order = HostByteOrder();
  image->data = reinterpret_cast<char*>(pixels.data());
  XPutImage(display_, window_, gc_, image, 0, 0, band.Left, band.Top, band.Width, band.Height);
  image->data = nullptr;  // ours, not Xlib's to free
  XDestroyImage(image);
  return true;
}

void FormPaint::PaintBand(const TRect& band) {
  if (PaintBandHere(band)) return;
  const WindowVisual& visual = WindowVisualOf(display_);
  Pixmap canvas = XCreatePixmap(display_, window_, band.Width, band.Height, visual.Depth);
  PaintPictures(canvas, band, band.Left, band.Top);
  XftDraw* draw = XftDrawCreate(display_, canvas, visual.Kind, visual.Map);
  for (const LabelPiece& label : LabelsOver(form_, band)) {
    const TRect visible = label.Visible;
    if (label.Opaque) {
      XSetForeground(display_, gc_, PixelOf(display_, label.Background));
      XFillRectangle(display_, canvas, gc_, visible.Left - band.Left, visible.Top - band.Top,
                     visible.Width, visible.Height);
    }
    const TextFont font = FontFor(*label.Font);
    if (!font) continue;
    XRectangle clip{static_cast<short>(visible.Left - band.Left), static_cast<short>(visible.Top - band.Top),
                    static_cast<unsigned short>(visible.Width), static_cast<unsigned short>(visible.Height)};
    if (draw) XftDrawSetClipRectangles(draw, 0, 0, &clip, 1);
    // The core font draws through the GC, which then clips alike until the label is drawn.
    if (!font.Xft) XSetClipRectangles(display_, gc_, 0, 0, &clip, 1, Unsorted);
    DrawLine({draw, canvas, gc_}, font, label.Font->Color, label.X - band.Left, label.Y - band.Top, *label.Text,
             visible.Left + visible.Width - band.Left);
    if (!font.Xft) XSetClipMask(display_, gc_, None);
  }
  if (draw) XftDrawDestroy(draw);
  XCopyArea(display_, canvas, window_, gc_, 0, 0, band.Width, band.Height, band.Left, band.Top);
  XFreePixmap(display_, canvas);
}

}  // namespace platform::x11
