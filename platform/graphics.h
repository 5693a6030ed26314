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
  // The display's pixels per inch the height was scaled for. Above 96 the text is to be
  // rasterised at that size: a backend whose face comes in fixed bitmap sizes only picks an
  // outline one instead.
  int PixelsPerInch = 96;
  int PixelSize() const { return Height < 0 ? -Height : Height; }
};

// The size a line of text takes in a font, as the window system measures it.
struct TextExtent {
  int Width = 0;   // the advance of the whole text as drawn
  int Height = 0;  // the font's line height
};

}  // namespace platform
