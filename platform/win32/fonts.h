// Windows only. GDI fonts for the form's TFont, and a caption drawn in one with the label's rules.
#pragma once

#include <windows.h>

#include <string>

#include "platform/graphics.h"

namespace platform::win32 {

// The GDI font of the family at the height, created on first use and kept for the program's
// life. Throws Exception when the system cannot create it.
HFONT FontFor(const TFont& font);

// The caption's bytes as the label draws them, in UTF-16.
std::wstring CaptionText(const std::string& caption);

// Draws the caption in the font and its colour with the text's top-left corner at x, y, over
// what is already there, clipped to `clip`: "&" is not drawn and underlines the next character,
// "&&" draws one "&".
void DrawCaption(HDC dc, const TFont& font, const std::string& caption, int x, int y,
                 const RECT& clip);

}  // namespace platform::win32
