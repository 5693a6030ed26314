// X11 only. Text measuring and drawing with Xft.
#include "platform/x11/fonts.h"

#include <future>
#include <map>
#include <utility>

#include "platform/backend.h"
#include "platform/x11/x11_display.h"

namespace platform::x11 {
namespace {

// Decodes one character; ToDisplayText guarantees well-formed UTF-8, so no check is needed.
FcChar32 NextChar(const std::string& utf8, std::size_t& i) {
  FcChar32 c = 0;
  const int n = FcUtf8ToUcs4(reinterpret_cast<const FcChar8*>(utf8.data() + i), &c,
                             static_cast<int>(utf8.size() - i));
  i += n > 0 ? n : 1;
  return c;
}

int GlyphAdvance(XftFont* font, FcChar32 c) {
  Display* display = Connection();
  const FT_UInt glyph = XftCharIndex(display, font, c);
  XGlyphInfo info;
  XftGlyphExtents(display, font, &glyph, 1, &info);
  return info.xOff;
}

XColor ToXColor(TColor color) {
  XColor x{};
  x.red = static_cast<unsigned short>(((color >> 16) & 0xFF) * 257);
  x.green = static_cast<unsigned short>(((color >> 8) & 0xFF) * 257);
  x.blue = static_cast<unsigned short>((color & 0xFF) * 257);
  return x;
}

std::future<FcBool>& FontconfigReady() {
  static std::future<FcBool> ready;
  return ready;
}

}  // namespace

void PrepareFonts() {
  if (!FontconfigReady().valid()) FontconfigReady() = std::async(std::launch::async, [] { return FcInit(); });
}

XftFont* FontFor(const TFont& font) {
  static std::map<std::pair<std::string, int>, XftFont*> opened;
  Display* display = Connection();
  if (!display) return nullptr;
  if (FontconfigReady().valid()) FontconfigReady().wait();
  const auto key = std::make_pair(font.Name, font.PixelSize());
  auto found = opened.find(key);
  if (found != opened.end()) return found->second;
  // Without a family of that name, fontconfig's own substitutes apply, ending in the default sans.
  XftFont* result = XftFontOpen(display, DefaultScreen(display), XFT_FAMILY, XftTypeString,
                                font.Name.c_str(), XFT_PIXEL_SIZE, XftTypeDouble,
                                static_cast<double>(font.PixelSize()), nullptr);
  opened.emplace(key, result);
  return result;
}

int Advance(XftFont* font, const std::string& utf8, std::size_t begin, std::size_t end) {
  int width = 0;
  for (std::size_t i = begin; i < end;) width += GlyphAdvance(font, NextChar(utf8, i));
  return width;
}

void DrawLine(XftDraw* draw, XftFont* font, TColor color, int x, int y, const DisplayText& text,
              int right) {
  // Cut where the glyphs leave the visible area: this bounds the work, and keeps every
  // coordinate within the 16 bits that the server's requests carry.
  std::size_t end = 0;
  int pen = x;
  int underlineX = 0, underlineWidth = 0;
  while (end < text.Utf8.size() && pen < right) {
    std::size_t next = end;
    const int advance = GlyphAdvance(font, NextChar(text.Utf8, next));
    if (end == text.UnderlineBegin) {
      underlineX = pen;
      underlineWidth = advance;
    }
    pen += advance;
    end = next;
  }
  XRenderColor render{};
  const XColor c = ToXColor(color);
  render.red = c.red;
  render.green = c.green;
  render.blue = c.blue;
  render.alpha = 0xFFFF;
  XftColor xft;
  Display* display = Connection();
  const int screen = DefaultScreen(display);
  XftColorAllocValue(display, DefaultVisual(display, screen), DefaultColormap(display, screen),
                     &render, &xft);
  const int baseline = y + font->ascent;
  XftDrawStringUtf8(draw, &xft, font, x, baseline, reinterpret_cast<const FcChar8*>(text.Utf8.data()),
                    static_cast<int>(end));
  if (underlineWidth > 0) XftDrawRect(draw, &xft, underlineX, baseline + 1, underlineWidth, 1);
  XftColorFree(display, DefaultVisual(display, screen), DefaultColormap(display, screen), &xft);
}

}  // namespace platform::x11

namespace platform::backend {

TextExtent MeasureCaption(const TFont& font, const std::string& caption) {
  XftFont* xft = x11::FontFor(font);
  if (!xft) return {0, font.PixelSize()};
  const DisplayText text = ToDisplayText(caption);
  return {x11::Advance(xft, text.Utf8, 0, text.Utf8.size()), xft->ascent + xft->descent};
}

}  // namespace platform::backend
