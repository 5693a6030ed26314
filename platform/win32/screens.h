// Windows only. The screens: where "the screen" is when a window is centred on it.
#pragma once

#include "platform/classes.h"

namespace platform::win32 {

// The full bounds of the primary monitor, the one holding the desktop's origin; the taskbar is
// not subtracted.
TRect PrimaryScreenBounds();

}  // namespace platform::win32
