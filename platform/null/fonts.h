// Null backend only. Text of a fixed size: every character as wide as every other.
#pragma once

#include "platform/caption_text.h"
#include "platform/graphics.h"

namespace platform::null {

// Each character takes CharacterWidth pixels; a line is two pixels taller than the font's size.
constexpr int CharacterWidth = 6;
TextExtent MeasureText(const TFont& font, const DisplayText& text);

}  // namespace platform::null
