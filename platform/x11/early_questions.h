// X11 only. The first questions of a start (the atoms the windows use, the primary monitor) asked
// on a connection of their own, from a thread of their own, while Xlib opens the display. Xlib
// asks three questions of its own one after the other as it connects (BIG-REQUESTS twice, the
// resource database) and these take two more; side by side, the first frame waits for the longer
// of the two only.
#pragma once

#include <X11/Xlib.h>

#include <cstddef>
#include <optional>
#include <vector>

#include "platform/classes.h"

namespace platform::x11 {

// Starts asking: the atoms of `names` (which must outlive the process), and the primary monitor.
// False where no thread could be had; the questions are then the display connection's to ask.
bool AskEarly(const char* const* names, std::size_t count);

// The atoms' values, in the order of the names; nothing where the early connection failed, did not
// answer in time, or is to another screen than the one whose root window is `root`. Once only.
std::optional<std::vector<Atom>> TakeEarlyAtoms(Window root);

// The primary monitor's bounds as PrimaryScreenBounds finds them, on the same terms; once only, so
// that a later question gets the monitors as they are then.
std::optional<TRect> TakeEarlyPrimaryScreen(Window root);

}  // namespace platform::x11
