// Windows only. Colours as GDI takes them.
#pragma once

#include <windows.h>

#include "platform/graphics.h"

namespace platform::win32 {

// TColor is 0xRRGGBB; a COLORREF holds the same channels the other way round, 0x00BBGGRR.
inline COLORREF ToColorRef(TColor color) {
  return RGB((color >> 16) & 0xFF, (color >> 8) & 0xFF, color & 0xFF);
}

}  // namespace platform::win32
