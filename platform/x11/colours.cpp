// X11 only. Colours as the server's visual wants them.
#include "platform/x11/colours.h"

#include <X11/Xutil.h>

#include <algorithm>
#include <array>
#include <memory>
#include <vector>

namespace platform::x11 {
namespace {

unsigned long Scale(unsigned value, unsigned long mask) {
  if (mask == 0) return 0;
  const int shift = __builtin_ctzl(mask);
  const unsigned long top = mask >> shift;
  return ((value * top + 127) / 255) << shift;
}

// The default colour map of a visual without pixel masks, as a table from 5 bits per channel to
// the nearest entry. Shared colour maps are usually nearly full when a desktop runs; the cube
// takes what it can, and whatever it cannot get, the nearest colour already there stands in.
class Palette {
 public:
  explicit Palette(Display* display) {
    const int screen = DefaultScreen(display);
    const Colormap map = DefaultColormap(display, screen);
    Visual* visual = DefaultVisual(display, screen);
    const int entries = std::min(visual->map_entries, 4096);
    const bool grey = visual->c_class == StaticGray || visual->c_class == GrayScale;
    if (visual->c_class == PseudoColor || visual->c_class == GrayScale) AllocateCube(display, map, entries, grey);
    // One round trip for the whole map, cube and all.
    std::vector<XColor> colours(static_cast<std::size_t>(entries));
    for (int i = 0; i < entries; ++i) colours[static_cast<std::size_t>(i)].pixel = static_cast<unsigned long>(i);
    XQueryColors(display, map, colours.data(), entries);
    for (std::size_t key = 0; key < table_.size(); ++key) {
      const int r = Expand((key >> 10) & 31), g = Expand((key >> 5) & 31), b = Expand(key & 31);
      long best = -1;
      for (const XColor& c : colours) {
        const long dr = r - (c.red >> 8), dg = g - (c.green >> 8), db = b - (c.blue >> 8);
        // Weighted as the eye weighs the channels, so greys stay grey and skin stays warm.
        const long distance = 3 * dr * dr + 4 * dg * dg + 2 * db * db;
        if (best < 0 || distance < best) {
          best = distance;
          table_[key] = c.pixel;
        }
      }
    }
  }

  unsigned long Nearest(std::uint32_t rgb) const {
    return table_[((rgb >> 9) & 0x7C00) | ((rgb >> 6) & 0x3E0) | ((rgb >> 3) & 0x1F)];
  }

 private:
  static int Expand(std::size_t five) { return static_cast<int>((five << 3) | (five >> 2)); }

  // Six levels a channel (216 colours) when the map has room for them, fewer on a small one; on
  // a grey visual a ramp instead.
  static void AllocateCube(Display* display, Colormap map, int entries, bool grey) {
    const int levels = grey ? std::min(entries / 2, 32) : entries >= 256 ? 6 : entries >= 64 ? 4 : 2;
    const int count = grey ? levels : levels * levels * levels;
    for (int i = 0; i < count; ++i) {
      XColor c{};
      const int r = grey ? i : i / (levels * levels), g = grey ? i : (i / levels) % levels, b = grey ? i : i % levels;
      c.red = static_cast<unsigned short>(r * 65535 / (levels - 1));
      c.green = static_cast<unsigned short>(g * 65535 / (levels - 1));
      c.blue = static_cast<unsigned short>(b * 65535 / (levels - 1));
      c.flags = DoRed | DoGreen | DoBlue;
      // A full map refuses; the nearest existing entry is used then.
      XAllocColor(display, map, &c);
    }
  }

  std::array<unsigned long, 32 * 32 * 32> table_{};
};

const Palette& PaletteOf(Display* display) {
  static std::unique_ptr<Palette> palette;
  if (!palette) palette = std::make_unique<Palette>(display);
  return *palette;
}

// 0..65535 in `steps` even steps.
unsigned short Level(unsigned long step, unsigned long steps) {
  return static_cast<unsigned short>(steps == 0 ? 0 : step * 65535 / steps);
}

// Each channel's entries of a DirectColor map as a linear ramp, so that a pixel made from the
// visual's masks shows the colour it was made for.
void StoreRamps(Display* display, Visual* visual, Colormap map) {
  const unsigned long masks[3] = {visual->red_mask, visual->green_mask, visual->blue_mask};
  int shifts[3];
  unsigned long tops[3];
  for (int i = 0; i < 3; ++i) {
    shifts[i] = masks[i] ? __builtin_ctzl(masks[i]) : 0;
    tops[i] = masks[i] >> shifts[i];
  }
  std::vector<XColor> entries(static_cast<std::size_t>(std::max(visual->map_entries, 1)));
  for (std::size_t e = 0; e < entries.size(); ++e) {
    XColor& c = entries[e];
    const unsigned long r = std::min<unsigned long>(e, tops[0]), g = std::min<unsigned long>(e, tops[1]),
                        b = std::min<unsigned long>(e, tops[2]);
    c.pixel = r << shifts[0] | g << shifts[1] | b << shifts[2];
    c.red = Level(r, tops[0]);
    c.green = Level(g, tops[1]);
    c.blue = Level(b, tops[2]);
    c.flags = DoRed | DoGreen | DoBlue;
  }
  XStoreColors(display, map, entries.data(), static_cast<int>(entries.size()));
}

WindowVisual ChooseVisual(Display* display) {
  const int screen = DefaultScreen(display);
  WindowVisual chosen{DefaultVisual(display, screen), DefaultDepth(display, screen), DefaultColormap(display, screen)};
  if (chosen.Kind->c_class != DirectColor) return chosen;
  const Window root = RootWindow(display, screen);
  XVisualInfo info{};
  if (XMatchVisualInfo(display, screen, chosen.Depth, TrueColor, &info) ||
      XMatchVisualInfo(display, screen, 24, TrueColor, &info)) {
    return {info.visual, info.depth, XCreateColormap(display, root, info.visual, AllocNone)};
  }
  chosen.Map = XCreateColormap(display, root, chosen.Kind, AllocAll);
  StoreRamps(display, chosen.Kind, chosen.Map);
  return chosen;
}

}  // namespace

const WindowVisual& WindowVisualOf(Display* display) {
  static const WindowVisual chosen = ChooseVisual(display);
  return chosen;
}

void SetVisualAttributes(Display* display, XSetWindowAttributes& attributes, unsigned long& mask) {
  const WindowVisual& visual = WindowVisualOf(display);
  attributes.colormap = visual.Map;
  mask |= CWColormap;
  if (visual.Kind != DefaultVisual(display, DefaultScreen(display))) {
    attributes.border_pixel = 0;
    mask |= CWBorderPixel;
  }
}

unsigned long PixelOnVisual(Display* display, Visual* visual, std::uint32_t argb) {
  if (visual->c_class == TrueColor || visual->c_class == DirectColor) {
    const unsigned r = (argb >> 16) & 0xFF, g = (argb >> 8) & 0xFF, b = argb & 0xFF;
    return Scale(r, visual->red_mask) | Scale(g, visual->green_mask) | Scale(b, visual->blue_mask);
  }
  return PaletteOf(display).Nearest(argb & 0xFFFFFF);
}

unsigned long PixelOf(Display* display, TColor color) {
  return PixelOnVisual(display, WindowVisualOf(display).Kind, color);
}

}  // namespace platform::x11
