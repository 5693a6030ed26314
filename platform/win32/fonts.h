// Windows only. GDI fonts for the form's TFont, and a label's text measured and drawn in one.
#pragma once

#include <windows.h>

#include "platform/caption_text.h"
#include "platform/graphics.h"

namespace platform::win32 {

// The GDI font of the family at the height, created on first use and kept for the program's
// life. Throws Exception when the system cannot create it.
HFONT FontFor(const TFont& font);

// The text's advance as DrawText draws it, and the font's line height.
TextExtent MeasureText(const TFont& font, const DisplayText& text);

// Draws the text in the font and its colour with its top-left corner at x, y, over what is
// already there, clipped to `clip`, its underlined character underlined. A line that runs left
// to right throughout is laid out only as far as it reaches past the clip's right edge.
void DrawLabelText(HDC dc, const TFont& font, const DisplayText& text, int x, int y, const RECT& clip);

}  // namespace platform::win32
