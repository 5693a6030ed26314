// Windows only. A form's pictures through SetDIBitsToDevice, a strip at a time, and its label
// band composed in a memory DC.
#include "platform/win32/form_paint.h"

#include <algorithm>

#include "platform/form.h"
#include "platform/form_layers.h"
#include "platform/win32/fonts.h"
#include "platform/win32/colours.h"

namespace platform::win32 {
namespace {

RECT ToRect(const TRect& r) { return {r.Left, r.Top, r.Left + r.Width, r.Top + r.Height}; }

TRect Moved(const TRect& r, int dx, int dy) { return {r.Left + dx, r.Top + dy, r.Width, r.Height}; }

void Fill(HDC dc, const TRect& area, TColor color) {
  // The DC brush takes any colour without creating and deleting a brush each time.
  SetDCBrushColor(dc, ToColorRef(color));
  const RECT rect = ToRect(area);
  FillRect(dc, &rect, static_cast<HBRUSH>(GetStockObject(DC_BRUSH)));
}

// Draws the part of `bitmap` that `clip` (in bitmap coordinates) covers at x, y, a strip of rows
// at a time: the bitmap reads each strip from its file when first asked, so the first rows are
// on screen before the last are read.
void PutBitmap(HDC dc, const TBitmap& bitmap, const TRect& clip, int x, int y) {
  constexpr int StripPixels = 64 * 1024;
  const int stripRows = std::max(1, StripPixels / std::max(1, bitmap.Width()));
  // The bitmap's 0xAARRGGBB words, rows from the top, are exactly a 32-bit BI_RGB DIB stored
  // top-down (negative height): no copy, no conversion. GDI ignores the fourth byte, just as the
  // component this stands in for draws 32-bit pictures without blending.
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = bitmap.Width();
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  for (int top = clip.Top; top < clip.Top + clip.Height; top += stripRows) {
    const int rows = std::min(stripRows, clip.Top + clip.Height - top);
    const std::uint32_t* pixels = bitmap.Rows(top, rows);
    info.bmiHeader.biHeight = -rows;
    // SetDIBitsToDevice: the strip is a whole DIB of `rows` rows, so source row 0 and scan
    // lines 0 to rows are all of it, whichever way up the DIB is stored.
    SetDIBitsToDevice(dc, x, y + top - clip.Top, static_cast<DWORD>(clip.Width), static_cast<DWORD>(rows),
                      clip.Left, 0, 0, static_cast<UINT>(rows), pixels, &info, DIB_RGB_COLORS);
  }
}

// Draws what the form's pictures show of `area` (window coordinates) into `dc`, whose origin lies
// at (originX, originY) in the window; the form's colour where no picture reaches.
void PaintPictures(const TForm& form, HDC dc, const TRect& area, int originX, int originY) {
  const PictureCover cover = PicturesOver(form, area);
  if (cover.FillFirst) Fill(dc, Moved(area, -originX, -originY), form.Color);
  for (const PicturePiece& piece : cover.Pieces)
    PutBitmap(dc, *piece.Bitmap, piece.Source, piece.X - originX, piece.Y - originY);
}

// Pictures, then each label's text, over `band` (window coordinates) into `dc` with its origin
// at (originX, originY) in the window.
void ComposeBand(const TForm& form, HDC dc, const TRect& band, int originX, int originY) {
  PaintPictures(form, dc, band, originX, originY);
  for (const LabelPiece& label : LabelsOver(form, band)) {
    const TRect visible = Moved(label.Visible, -originX, -originY);
    if (label.Opaque) Fill(dc, visible, label.Background);
    DrawLabelText(dc, *label.Font, *label.Text, label.X - originX, label.Y - originY, ToRect(visible));
  }
}

// A memory DC with a bitmap of the band's size selected into it, released on every way out.
class Canvas {
 public:
  Canvas(HDC like, int width, int height)
      : dc_(CreateCompatibleDC(like)), bitmap_(dc_ ? CreateCompatibleBitmap(like, width, height) : nullptr) {
    if (bitmap_) previous_ = SelectObject(dc_, bitmap_);
  }
  ~Canvas() {
    if (bitmap_) {
      SelectObject(dc_, previous_);
      DeleteObject(bitmap_);
    }
    if (dc_) DeleteDC(dc_);
  }
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;

  // Null when the system could not provide one.
  HDC Get() const { return bitmap_ ? dc_ : nullptr; }

 private:
  HDC dc_;
  HBITMAP bitmap_;
  HGDIOBJ previous_ = nullptr;
};

void PaintBand(const TForm& form, HDC dc, const TRect& band) {
  const Canvas canvas(dc, band.Width, band.Height);
  if (!canvas.Get()) {
    // Without memory for the canvas the band is drawn in place: right, only not in one piece.
    ComposeBand(form, dc, band, 0, 0);
    return;
  }
  ComposeBand(form, canvas.Get(), band, band.Left, band.Top);
  BitBlt(dc, band.Left, band.Top, band.Width, band.Height, canvas.Get(), 0, 0, SRCCOPY);
}

}  // namespace

void PaintForm(const TForm& form, HDC dc, const TRect& area, bool first) {
  const TRect band = Intersection(area, LabelsBounds(form));
  // The band lies within the area; only when it is not all of it is anything drawn directly,
  // with the band left out of the clip region so that what it showed stays until its copy comes.
  // The first time there is nothing to keep: the pictures go under the band too, so that a
  // window shown before the copy arrives (Wine flushes its surface while a paint is still going
  // on) shows the picture there, which the text then comes over, and not a band of black.
  if (band.Width != area.Width || band.Height != area.Height) {
    const int saved = SaveDC(dc);
    if (!band.Empty() && !first) ExcludeClipRect(dc, band.Left, band.Top, band.Left + band.Width, band.Top + band.Height);
    PaintPictures(form, dc, area, 0, 0);
    RestoreDC(dc, saved);
  }
  if (!band.Empty()) PaintBand(form, dc, band);
}

}  // namespace platform::win32
