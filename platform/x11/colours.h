// X11 only. Colours as the server's visual wants them.
#pragma once

#include <X11/Xlib.h>

#include <cstdint>

#include "platform/graphics.h"

namespace platform::x11 {

// What the splash's windows are made with: the screen's default visual, except where that is
// DirectColor, whose default colour map nobody fills (a picture drawn through it is black). There
// the screen's TrueColor visual of that depth or 24 bits is taken, with a colour map of its own;
// a screen without one keeps the DirectColor visual with a colour map of our own holding a linear
// ramp for each channel, which makes it draw as TrueColor does. Chosen once.
struct WindowVisual {
  Visual* Kind;
  int Depth;
  Colormap Map;
};
const WindowVisual& WindowVisualOf(Display* display);

// The attributes a top-level window needs for that visual: its colour map, and where the visual
// is not the root's, a border pixel, which the server will not copy from a parent of another one.
// Adds to `mask` what it sets.
void SetVisualAttributes(Display* display, XSetWindowAttributes& attributes, unsigned long& mask);

// The pixel value of 0x??RRGGBB on `visual`: any TrueColor or DirectColor layout from its masks;
// on a visual with a colour map (8-bit PseudoColor, grey scales) the nearest entry of the default
// colour map, in which a colour cube is allocated once, so a whole picture costs one setup of a
// few round trips instead of one per pixel.
unsigned long PixelOnVisual(Display* display, Visual* visual, std::uint32_t argb);

// The same on the windows' visual, for a colour of the form description.
unsigned long PixelOf(Display* display, TColor color);

}  // namespace platform::x11
