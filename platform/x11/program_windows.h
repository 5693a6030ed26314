// X11 only. The top-level windows that the server maps, and whose they are: ours, the followed
// program's (its own or a descendant process's), or another program's.
#pragma once

#include <X11/Xlib.h>

#include <functional>
#include <optional>

#include "os/process_tree.h"
#include "platform/classes.h"
#include "platform/x11/message_loop.h"

namespace platform::x11 {

enum class Whose { Ours, Program, Other };

struct ShownWindow {
  Window TopLevel = 0;  // the root's child: the window itself, or the frame a window manager made
  Window Client = 0;    // the program's own window inside it, when the window is the program's
  TRect Bounds;         // on the root, frame and border included
  bool OverrideRedirect = false;
  Whose Owner = Whose::Other;
};

// Asks the server, at once, to report every root child that maps from now on. Called before any
// program is started: the reports wait in the queue until a ProgramWindows takes them, so a
// window that a quick program maps before the splash has its own window is not missed.
void ReportTopLevelMaps(Display* display);

// Told of every root child that maps and can be seen (an input-only window cannot), with its
// owner known. The process behind a window comes from the X-Resource extension, which the server
// answers whatever toolkit made the window, and otherwise from _NET_WM_PID. Costs nothing until a
// window maps; then three round trips.
class ProgramWindows : public EventTarget {
 public:
  using Shown = std::function<void(const ShownWindow&)>;

  ProgramWindows(Display* display, os::ProcessId program, Shown shown);
  ~ProgramWindows() override;
  ProgramWindows(const ProgramWindows&) = delete;
  ProgramWindows& operator=(const ProgramWindows&) = delete;

  void HandleEvent(const XEvent& event) override;
  void PaintPending() override {}

 private:
  Display* display_;
  Window root_;
  os::ProcessId program_;
  Shown shown_;
  // Asked at the first window of another client, not on the way to the first frame.
  std::optional<bool> hasResourceExtension_;
};

}  // namespace platform::x11
