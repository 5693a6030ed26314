// Portable interface, implemented by the backend. The size a text takes in a font.
#pragma once

#include "platform/caption_text.h"
#include "platform/graphics.h"

namespace platform {

struct TextExtent {
  int Width = 0;   // the advance of the whole text
  int Height = 0;  // the font's line height
};

TextExtent MeasureText(const TFont& font, const DisplayText& text);

}  // namespace platform
