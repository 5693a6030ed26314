// X11 only. Colours as the server's visual wants them.
#pragma once

#include <X11/Xlib.h>

#include <cstdint>

#include "platform/graphics.h"

namespace platform::x11 {

// The pixel value of 0x??RRGGBB on `visual`: any TrueColor layout from its masks, other visual
// classes through the default colour map.
unsigned long PixelOnVisual(Display* display, Visual* visual, std::uint32_t argb);

// The same on the default visual, for a colour of the form description.
unsigned long PixelOf(Display* display, TColor color);

}  // namespace platform::x11
