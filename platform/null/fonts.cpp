// Null backend only. Text measured by counting its characters.
#include "platform/null/fonts.h"

namespace platform::null {

TextExtent MeasureText(const TFont& font, const DisplayText& text) {
  int characters = 0;
  // A character is a UTF-8 sequence: count the bytes that start one.
  for (const char c : text.Utf8)
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++characters;
  return {characters * CharacterWidth, font.PixelSize() + 2};
}

}  // namespace platform::null
