// X11 only. The one connection to the X server, and the atoms the windows use.
#pragma once

#include <X11/Xlib.h>

#include <functional>

namespace platform::x11 {

// Starts opening the connection on a thread of its own, so that the caller can do other work
// while the server answers; Connection() then waits for it. Only the first call starts anything.
void StartConnecting();
// Opens the connection on first use, or takes the one StartConnecting() opened; null when there
// is no display to connect to.
Display* Connection();

// Runs the work on a detached thread of its own, with a stack large enough for Xlib and
// fontconfig whatever the process's stack limit. False, the work not run, when no thread can be
// had (the process limit, no memory): the caller then does it itself.
bool StartHelperThread(std::function<void()> work);

// Whether the server took the connection but never finished setting it up.
bool ConnectionTimedOut();

// Another client destroyed a window of ours: nothing is left to show. Ends as closing the window
// does, with status 0 and one line on standard error saying why.
[[noreturn]] void EndForDestroyedWindow();

// Whether the resource was made by this connection (a window of ours, a message box's).
bool OwnResource(Display* display, XID resource);

// While one lives, the requests sent are about other programs' windows, which may vanish or
// change at any moment: an error of one of them is expected and ignored, whenever it arrives.
class RequestsAboutOthersWindows {
 public:
  explicit RequestsAboutOthersWindows(Display* display);
  ~RequestsAboutOthersWindows();
  RequestsAboutOthersWindows(const RequestsAboutOthersWindows&) = delete;
  RequestsAboutOthersWindows& operator=(const RequestsAboutOthersWindows&) = delete;

 private:
  Display* display_;
  unsigned long first_;
};

struct Atoms {
  Atom WM_PROTOCOLS, WM_DELETE_WINDOW, UTF8_STRING, _NET_WM_NAME, _NET_WM_STATE,
      _NET_WM_STATE_ABOVE, _NET_WM_WINDOW_TYPE, _NET_WM_WINDOW_TYPE_NORMAL,
      _NET_WM_WINDOW_TYPE_DIALOG, _MOTIF_WM_HINTS, _NET_WM_PID, _LUMIVEL_MESSAGE_TEXT, _NET_WM_USER_TIME,
      _NET_RESTACK_WINDOW;
};
// Asks the server for the atoms, before the display connection is open, on a connection of its own
// (early_questions.h); false where that cannot be done.
bool AskForAtomsEarly();
// Asks the server for the atoms without waiting for its answers, which GetAtoms() takes: sent
// with the first other questions of the start, they cost no round trip of their own.
void AskForAtoms(Display* display);
const Atoms& GetAtoms();

// What every top-level window of ours carries: the title (as _NET_WM_NAME and WM_NAME), the class
// "lumivel"/"Lumivel", the window type, the process id, and the close protocol. A window that
// does not take the keyboard asks the window manager never to give it the focus, and not to
// activate it when it maps (a user time of 0), so that the user's typing goes on where it was.
void SetTopLevelProperties(Window window, const char* titleUtf8, Atom windowType, bool takesKeyboard = true);

// Sets a UTF-8 text property (and WM_NAME as Latin-1 when `property` is _NET_WM_NAME).
void SetTextProperty(Window window, Atom property, const char* utf8);

}  // namespace platform::x11
