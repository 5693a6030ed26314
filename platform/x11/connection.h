// X11 only. The one connection to the X server, and the atoms the windows use.
#pragma once

#include <X11/Xlib.h>

#include <functional>

namespace platform::x11 {

// Opens the connection on first use; null when there is no display to connect to.
Display* Connection();

// Runs the work on a detached thread of its own, with a stack large enough for Xlib and
// fontconfig whatever the process's stack limit. False, the work not run, when no thread can be
// had (the process limit, no memory): the caller then does it itself.
bool StartHelperThread(std::function<void()> work);

// Whether the server took the connection but never finished setting it up.
bool ConnectionTimedOut();

struct Atoms {
  Atom WM_PROTOCOLS, WM_DELETE_WINDOW, UTF8_STRING, _NET_WM_NAME, _NET_WM_STATE,
      _NET_WM_STATE_ABOVE, _NET_WM_WINDOW_TYPE, _NET_WM_WINDOW_TYPE_NORMAL,
      _NET_WM_WINDOW_TYPE_DIALOG, _MOTIF_WM_HINTS, _NET_WM_PID, _LUMIVEL_MESSAGE_TEXT;
};
const Atoms& GetAtoms();

// What every top-level window of ours carries: the title (as _NET_WM_NAME and WM_NAME), the class
// "lumivel"/"Lumivel", the window type, the process id, keyboard input, and the close protocol.
void SetTopLevelProperties(Window window, const char* titleUtf8, Atom windowType);

// Sets a UTF-8 text property (and WM_NAME as Latin-1 when `property` is _NET_WM_NAME).
void SetTextProperty(Window window, Atom property, const char* utf8);

}  // namespace platform::x11
