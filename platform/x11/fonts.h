// X11 only. Fonts through Xft, and drawing a line of text in one.
#pragma once

#include <X11/Xft/Xft.h>

#include "platform/caption_text.h"
#include "platform/graphics.h"
#include "platform/x11/client_font.h"

namespace platform::x11 {

// Starts reading the font matches kept from the last start on a worker thread, and where they are
// stale, fontconfig's configuration after them. That read is the largest single cost of drawing
// the first text; done meanwhile, it overlaps the picture's decoding and upload. The thread
// touches nothing but the kept matches and fontconfig, and whatever uses either waits for it.
// When no thread can be had, the reading is done here and then.
void PrepareFonts();

// Whether fontconfig is ready for FontFor, which then waits for nothing but the font's own opening
// (or a match kept from the last start serves it).
bool FontsReady();

// Starts fontconfig if its start was put off, and waits for it; false when it could not start
// for want of memory. Whatever asks fontconfig itself, rather than through FontFor, calls this
// first.
bool FontconfigAvailable();

// A font to measure and draw text with: fontconfig's through Xft, or where fontconfig has no font
// at all, the server's core font, which every X server has. Empty only without a display.
struct TextFont {
  XftFont* Xft = nullptr;
  XFontStruct* Core = nullptr;
  ClientFont* Client = nullptr;  // a label's font, where its glyphs are drawn here (LabelFontFor)
  int Ascent() const { return Client ? Client->Ascent() : Xft ? Xft->ascent : Core ? Core->ascent : 0; }
  int Descent() const { return Client ? Client->Descent() : Xft ? Xft->descent : Core ? Core->descent : 0; }
  explicit operator bool() const { return Xft != nullptr || Core != nullptr || Client != nullptr; }
};

// The closest match fontconfig finds for the family at the font's pixel size, opened once per
// family and size; where fontconfig finds none, the server's "fixed" core font in its Unicode
// encoding, or in any it has.
TextFont FontFor(const TFont& font);

// The font a label draws `text` in: one drawn here (ClientFont) where the match is one it draws
// as Xft would and it has every character, so that nothing waits for the server; else FontFor's.
TextFont LabelFontFor(const TFont& font, const DisplayText& text);

// Starts making LabelFontFor's font for `font` on a helper thread, with the glyphs of `text`, where
// a match kept from the last start serves, so that the first paint finds it open. Whatever needs
// it or FreeType waits for it to be done.
void PrepareLabelFont(const TFont& font, const DisplayText& text);

// Keeps the glyphs the labels' fonts drawn here have made from their font files since they were
// opened, with the kept matches they were made from, so that the next start draws the same text
// without opening the files. For after the first frame, which is all the next start's first one
// needs of them.
void KeepLabelGlyphs();

// Draws a label's text as DrawLine does, with a font LabelFontFor gave for it, into `band`'s
// pixels within `clip`.
void DrawLineHere(const PixelBand& band, const TRect& clip, ClientFont& font, TColor color, int x, int y,
                  const DisplayText& text, int right);

// What a label's text takes in the font: its advance and the font's line height; without a font
// at all, no width and the font's pixel size.
TextExtent MeasureText(const TFont& font, const DisplayText& text);

// Advance of text.Utf8's bytes [begin, end).
int Advance(const TextFont& font, const std::string& utf8, std::size_t begin, std::size_t end);

// Where text is drawn: through `Draw` for an Xft font, onto `Target` with `Gc` for a core one
// (which takes the GC's clip and leaves its foreground and font changed).
struct TextTarget {
  XftDraw* Draw;
  Drawable Target;
  GC Gc;
};

// Draws the text with its top-left corner at x, y, the underline included, stopping at the first
// glyph that starts at or past `right`, so a text of any length costs no more than what is seen.
void DrawLine(const TextTarget& target, const TextFont& font, TColor color, int x, int y, const DisplayText& text,
              int right);

}  // namespace platform::x11
