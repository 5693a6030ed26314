// Portable only. Colours and fonts as the form description names them, and the size of a text.
#pragma once

#include <cstdint>
#include <string>

namespace platform {

// 0xRRGGBB.
using TColor = std::uint32_t;
constexpr TColor clBtnFace = 0xF0F0F0;
constexpr TColor clWindowText = 0x000000;
constexpr TColor clWhite = 0xFFFFFF;

struct TFont {
  std::string Name = "MS Sans Serif";
  int Height = -11;  // negative: the character height in pixels, without internal leading
  TColor Color = clWindowText;
  int PixelSize() const { return Height < 0 ? -Height : Height; }
};

// The size a line of text takes in a font, as the window system measures it.
struct TextExtent {
  int Width = 0;   // the advance of the whole text as drawn
  int Height = 0;  // the font's line height
};

}  // namespace platform
