// Windows only. The screens: where "the screen" is when a window is centred on it.
#pragma once

#include "platform/classes.h"

namespace platform::win32 {

// The full bounds of the primary monitor, the one holding the desktop's origin; the taskbar is
// not subtracted.
TRect PrimaryScreenBounds();

// The primary monitor's pixels per inch as Windows scales it for this (per-monitor aware)
// program: GetDpiForMonitor where the system has it (8.1 on), else GetDpiForSystem (10 from
// 1607), else the screen's LOGPIXELSX.
double PixelsPerInch();

}  // namespace platform::win32
