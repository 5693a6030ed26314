// X11 only. Colours as the server's visual wants them.
#include "platform/x11/colours.h"

namespace platform::x11 {

unsigned long PixelOnVisual(Display* display, Visual* visual, std::uint32_t argb) {
  const unsigned r = (argb >> 16) & 0xFF, g = (argb >> 8) & 0xFF, b = argb & 0xFF;
  if (visual->c_class == TrueColor) {
    auto scale = [](unsigned value, unsigned long mask) {
      const int shift = __builtin_ctzl(mask);
      const unsigned long top = mask >> shift;
      return ((value * top + 127) / 255) << shift;
    };
    return scale(r, visual->red_mask) | scale(g, visual->green_mask) | scale(b, visual->blue_mask);
  }
  XColor c{};
  c.red = static_cast<unsigned short>(r * 257);
  c.green = static_cast<unsigned short>(g * 257);
  c.blue = static_cast<unsigned short>(b * 257);
  XAllocColor(display, DefaultColormap(display, DefaultScreen(display)), &c);
  return c.pixel;
}

unsigned long PixelOf(Display* display, TColor color) {
  return PixelOnVisual(display, DefaultVisual(display, DefaultScreen(display)), color);
}

}  // namespace platform::x11
