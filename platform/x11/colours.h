// X11 only. Colours as the server's visual wants them.
#pragma once

#include <X11/Xlib.h>

#include <cstdint>

#include "platform/graphics.h"

namespace platform::x11 {

// The pixel value of 0x??RRGGBB on `visual`: any TrueColor or DirectColor layout from its masks;
// on a visual with a colour map (8-bit PseudoColor, grey scales) the nearest entry of the default
// colour map, in which a colour cube is allocated once, so a whole picture costs one setup of a
// few round trips instead of one per pixel.
unsigned long PixelOnVisual(Display* display, Visual* visual, std::uint32_t argb);

// The same on the default visual, for a colour of the form description.
unsigned long PixelOf(Display* display, TColor color);

}  // namespace platform::x11
