// X11 only. The screens: where "the screen" is when a window is centred on it.
#pragma once

#include <X11/Xlib.h>
#include <xcb/xcb.h>

#include "platform/classes.h"

namespace platform::x11 {

// Asks whether the server has RandR without waiting for the answer, which PrimaryScreenBounds
// takes: sent with the first other questions of the start, it costs no round trip of its own.
void AskForScreens(Display* display);

// The full bounds of RandR's primary monitor (RandR 1.5), else of its first monitor; on an older
// server those of the primary output, else of the first active output;
// else the whole X screen. Panels and taskbars are not subtracted. The start's first call takes
// the answer its early questions had (early_questions.h).
TRect PrimaryScreenBounds(Display* display);

// The same, asked on `connection` about the screen of `root`, `whole` its whole area.
TRect PrimaryScreenBoundsOn(xcb_connection_t* connection, xcb_window_t root, const TRect& whole);

// The pixels per inch the desktop asks text to be drawn at: the Xft.dpi resource, as Xft itself
// reads it (GNOME, KDE and Xfce set it when the user scales the desktop); 96 without it, or
// where it is no positive number.
double PixelsPerInch(Display* display);

}  // namespace platform::x11
