// Windows only. Label text through GDI: the form's font, measured and drawn by the same DrawTextW
// call, whose own "&" rule underlines the character the display text marks.
#include "platform/win32/fonts.h"

#include <map>
#include <string>
#include <tuple>
#include <utility>

#include "platform/label_measure.h"
#include "platform/sysutils.h"
#include "platform/win32/colours.h"
#include "platform/win32/wide_text.h"

namespace platform::win32 {
namespace {

// Without DT_NOPREFIX, DrawTextW underlines the character after a single "&" and draws "&&" as
// one. One line: line feeds and carriage returns do not break it.
constexpr UINT CaptionFormat = DT_SINGLELINE | DT_NOCLIP | DT_LEFT | DT_TOP;

// The display text as DrawTextW's own rule reads it: every "&" doubled, and one before the
// underlined character; a tab is white space of one blank, as on every backend, where DrawTextW
// would show a box for it or, told to expand tabs, a gap eight blanks wide.
std::wstring Prefixed(const DisplayText& text) {
  std::string marked;
  marked.reserve(text.Utf8.size() + 2);
  for (std::size_t i = 0; i < text.Utf8.size(); ++i) {
    if (i == text.UnderlineBegin) marked += '&';
    const char c = text.Utf8[i];
    if (c == '&') marked += '&';
    marked += c == '\t' ? ' ' : c;
  }
  return ToWide(marked);
}

// Measuring needs a device context but no window; one compatible with the screen measures as the
// window's own would.
HDC MeasuringDC() {
  // CreateCompatibleDC: a memory DC like the screen's when given none; null on failure.
  static const HDC dc = CreateCompatibleDC(nullptr);
  if (!dc) throw Exception("Cannot create a device context for measuring text");
  return dc;
}

}  // namespace

namespace {

// MS Sans Serif is a bitmap face in a few sizes only: scaled, the mapper would give the nearest
// one, too small and coarse. Microsoft Sans Serif is its outline design, in every Windows since
// 2000 (Wine substitutes an outline sans of its own).
std::string OutlineFace(const std::string& name) {
  return name == "MS Sans Serif" ? "Microsoft Sans Serif" : name;
}

}  // namespace

HFONT FontFor(const TFont& font) {
  static std::map<std::tuple<std::string, int, int>, HFONT> created;
  const auto key = std::make_tuple(font.Name, font.Height, font.PixelsPerInch);
  const auto found = created.find(key);
  if (found != created.end()) return found->second;
  const bool scaled = font.PixelsPerInch > 96;
  const std::string face = scaled ? OutlineFace(font.Name) : font.Name;
  // CreateFontA: a negative height asks for that character height (the cell without its
  // internal leading), as TFont's Height means it. The font mapper picks the closest face when
  // there is no exact one; null only when the system cannot create a font at all.
  const HFONT made = CreateFontA(font.Height, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                                 scaled ? OUT_TT_ONLY_PRECIS : OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                                 DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, face.c_str());
  if (!made) throw Exception("Cannot create the font " + font.Name);
  created.emplace(key, made);
  return made;
}

TextExtent MeasureText(const TFont& font, const DisplayText& text) {
  const HDC dc = MeasuringDC();
  const HGDIOBJ previous = SelectObject(dc, FontFor(font));
  const std::wstring shown = Prefixed(text);
  // DrawTextW with DT_CALCRECT: draws nothing, widens the rectangle to the text as the same call
  // would draw it.
  RECT extent{0, 0, 0, 0};
  DrawTextW(dc, shown.c_str(), static_cast<int>(shown.size()), &extent, CaptionFormat | DT_CALCRECT);
  // The height is the font's line height, which is what DrawTextW gives one line; read from the
  // metrics, it holds for an empty caption too, which has no line to measure.
  TEXTMETRICW metrics{};
  GetTextMetricsW(dc, &metrics);
  SelectObject(dc, previous);
  return {extent.right - extent.left, metrics.tmHeight};
}

namespace {

// Whether a character may make DrawTextW lay out part of a line right to left: the blocks of the
// right-to-left scripts, and the direction marks and controls.
bool MayRunRightToLeft(char32_t c) {
  return (c >= 0x0590 && c <= 0x08FF) || (c >= 0xFB1D && c <= 0xFDFF) || (c >= 0xFE70 && c <= 0xFEFF) ||
         (c >= 0x10800 && c <= 0x10FFF) || (c >= 0x1E800 && c <= 0x1EFFF) || c == 0x061C || c == 0x200F ||
         c == 0x202B || c == 0x202E || c == 0x2067;
}

// DisplayText is well-formed UTF-8, so each lead byte says how long its sequence is.
bool LeftToRightThroughout(const std::string& utf8) {
  for (std::size_t i = 0; i < utf8.size();) {
    const auto lead = static_cast<unsigned char>(utf8[i]);
    const std::size_t n = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    char32_t c = n == 1 ? lead : lead & (0x7F >> n);
    for (std::size_t k = 1; k < n && i + k < utf8.size(); ++k) c = c << 6 | (utf8[i + k] & 0x3F);
    if (MayRunRightToLeft(c)) return false;
    i += n;
  }
  return true;
}

// Characters drawn beyond the part that fills the room, so that a cluster of glyphs its edge cuts
// through is still shaped whole.
constexpr std::size_t ClusterSlack = 16;

// What of the text is drawn for `room` pixels from its start: where it runs left to right
// throughout, a prefix that reaches past the room, found as the label measures (prefixes
// doubling from 64 characters), so a long caption costs what a window's width of it does and
// looks the same; else all of it, since right-to-left runs may put its first characters at the
// right.
DisplayText VisiblePart(const TFont& font, const DisplayText& text, int room) {
  if (!LeftToRightThroughout(text.Utf8)) return text;
  for (std::size_t characters = 64;; characters *= 2) {
    const DisplayText prefix = CaptionPrefix(text, characters);
    if (prefix.Utf8.size() == text.Utf8.size()) return text;
    if (MeasureText(font, prefix).Width >= room) return CaptionPrefix(text, characters + ClusterSlack);
  }
}

}  // namespace

void DrawLabelText(HDC dc, const TFont& font, const DisplayText& text, int x, int y, const RECT& clip) {
  const std::wstring shown = Prefixed(VisiblePart(font, text, clip.right - x));
  const int saved = SaveDC(dc);
  IntersectClipRect(dc, clip.left, clip.top, clip.right, clip.bottom);
  SelectObject(dc, FontFor(font));
  // Transparent: only the glyphs cover what lies beneath.
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, ToColorRef(font.Color));
  RECT at{x, y, x, y};  // DT_NOCLIP: the text runs on past this empty rectangle
  DrawTextW(dc, shown.c_str(), static_cast<int>(shown.size()), &at, CaptionFormat);
  RestoreDC(dc, saved);
}

}  // namespace platform::win32
